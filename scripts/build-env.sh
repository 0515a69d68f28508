# Sourced by the build scripts: configure CMake build trees with Ninja and ccache.
# The compiler cache lives outside the clone (default ~/.cache/nimbo-ccache, or CCACHE_DIR), so it
# survives between runs and is shared by every clone and worktree on the machine.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/nimbo-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Paths relative to the clone and no build directory in the hash: other clones hit the same entries.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
# Needed for hits on sources that use the precompiled Qt headers.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
mkdir -p "$CCACHE_DIR"

# nimbo_configure DIR [cmake arguments...]: Ninja, ccache when installed. A tree made earlier by
# another generator (e.g. plain `cmake -B build`) is cleared first, as CMake cannot switch it.
nimbo_configure() {
  local dir=$1; shift
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
    echo "$dir: made by another CMake generator, starting it afresh with Ninja"
    rm -rf "$dir"
  fi
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
}
