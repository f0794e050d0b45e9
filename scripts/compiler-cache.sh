# Sourced by the build scripts: compiles go through ccache (installed by install-deps.sh), so a
# second build of the same sources (another clone, the package build, the sanitizer build after
# a change to one file) takes the objects from the cache. Paths are taken relative to the clone,
# so that clones in different folders share the cache. Precompiled headers stay: ccache caches
# the header's image too and hands the same bytes to the next build, so the files that use it
# hit as well (the sloppiness below lets ccache accept the image at all).
# ECHOLOTSE_NO_CCACHE=1 builds without it. Sets the array compiler_cache_args.
compiler_cache_args=()
if command -v ccache >/dev/null && [ "${ECHOLOTSE_NO_CCACHE:-0}" != 1 ]; then
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
    export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
    # QtTest defines the test's build and source folders for QFINDTESTDATA, which no test here
    # uses; left out of the hash, every clone shares the tests' objects too.
    export CCACHE_IGNOREOPTIONS=${CCACHE_IGNOREOPTIONS:-"-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"}
    compiler_cache_args=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
