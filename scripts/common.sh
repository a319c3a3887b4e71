# Shared by the scripts beside it. Sourcing it moves to the project's root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 # so that checkouts share the compiler cache

# build_preset PRESET [TARGET...]
build_preset() {
    local preset=$1
    shift
    [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" --log-level=NOTICE
    cmake --build "build/$preset" --target "${@:-all}"
}

# Builds a platform's products and lays them out under dist/.
build_dist() {
    build_preset "$1" products
    rm -rf "dist/$1"
    cmake --install "build/$1" --prefix "dist/$1" >/dev/null
}
