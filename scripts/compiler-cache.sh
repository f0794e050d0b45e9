# Sourced by the build scripts: where the machine has ccache, compiles go through it, so a
# second build of the same sources (another clone, the sanitizer build after a change to one
# file) takes the objects from the cache. Paths are taken relative to the clone, so that
# clones in different folders share the cache. Precompiled headers are left out then: ccache
# could not reuse a compile that includes one. Sets the array compiler_cache_args.
compiler_cache_args=()
if command -v ccache >/dev/null && [ "${ECHOLOTSE_NO_CCACHE:-0}" != 1 ]; then
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
    export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    # QtTest defines the test's build and source folders for QFINDTESTDATA, which no test here
    # uses; left out of the hash, every clone shares the tests' objects too.
    export CCACHE_IGNOREOPTIONS=${CCACHE_IGNOREOPTIONS:-"-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"}
    compiler_cache_args=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON)
fi
