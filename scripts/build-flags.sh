# Sourced by scripts/test.sh and by the package test's build: the hardening flags that Debian's
# package build uses (dpkg-buildflags with hardening=+all, less the optimisation and debug
# options, which the build type gives). The normal build is thus compiled as the package is,
# and the package test's build finds every object of the normal build in the compiler cache
# instead of compiling the program a second time. Exports CXXFLAGS, CPPFLAGS and LDFLAGS where
# the caller has not set them.
export CXXFLAGS=${CXXFLAGS-"-fstack-protector-strong -Wformat -Werror=format-security -Wdate-time -D_FORTIFY_SOURCE=2"}
# Debian's CPPFLAGS are in CXXFLAGS above (CMake reads no CPPFLAGS); empty, debhelper adds
# nothing of its own.
export CPPFLAGS=${CPPFLAGS-}
export LDFLAGS=${LDFLAGS-"-Wl,-z,relro -Wl,-z,now"}
