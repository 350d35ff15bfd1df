# Sourced by the build scripts: sets launcher to the cmake arguments that compile
# through ccache when it is installed (else none), with paths relative to the
# checkout, so another clone of the tree hits the same cache.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
