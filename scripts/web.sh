#!/usr/bin/env bash
# Builds the game for the browser (WebAssembly, Debian's emscripten) into
# build-web/: brickvolley.html/.js/.wasm/.data for the page, and
# brickvolley-node.js/.wasm/.data, the same game run headless under node.
#
#   scripts/web.sh            # libraries (first time only), then the game
#
# Every library the game needs is compiled from Debian's own source packages
# (apt-get source; scripts/setup.sh --with-web adds the deb-src entry) straight
# with emcc, no configure step, into a cache outside the tree keyed by the
# compiler's and the sources' versions:
#   ${XDG_CACHE_HOME:-~/.cache}/brickvolley-web/<key>/{include,lib}
# so only the first build on a machine compiles them. Each stage prints its time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${BV_JOBS:-$(nproc)}
# emcc's JavaScript optimiser needs acorn, which Debian installs for its own node.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
# The recipe's own revision: bump it when a library's flags change.
recipe=2

stage_start=0
stage() { stage_name=$1; stage_start=$(date +%s); echo "web: $stage_name ..."; }
stage_done() { echo "web: $stage_name took $(( $(date +%s) - stage_start )) s"; }

command -v emcc >/dev/null || { echo "web: emcc not found (scripts/setup.sh --with-web installs emscripten)" >&2; exit 1; }
emcc_version=$(emcc --version | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')

# Source packages and the version of each (from the archive's source index).
sources=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer box2d sqlite3 libpng1.6 zlib freetype)
key="emcc-$emcc_version-r$recipe"
for s in "${sources[@]}"; do
  v=$( (apt-cache showsrc --only-source "$s" 2>/dev/null || true) | awk "/^Version:/ {print \$2}" | sort -V | tail -1)
  [ -n "$v" ] || { echo "web: no source package $s (is the deb-src entry there? scripts/setup.sh --with-web)" >&2; exit 1; }
  key+="_$s-$v"
done
cache=${XDG_CACHE_HOME:-$HOME/.cache}/brickvolley-web/$(echo "$key" | sha1sum | cut -c1-16)
lib=$cache/lib
inc=$cache/include

# Compiles the listed C/C++ files into one static library, $jobs at a time.
#   archive NAME "FLAGS" FILE...
archive() {
  local name=$1 flags=$2; shift 2
  local objs=$cache/obj/$name
  rm -rf "$objs"; mkdir -p "$objs" "$lib"
  printf '%s\n' "$@" | BV_FLAGS=$flags BV_OBJS=$objs xargs -P "$jobs" -I{} sh -c '
    src={}; obj=$BV_OBJS/$(echo "$src" | tr / _).o
    case "$src" in *.cpp) cc=em++ ;; *) cc=emcc ;; esac
    $cc $BV_FLAGS -c "$src" -o "$obj" 2> "$obj.log" || { cat "$obj.log" >&2; exit 255; }'
  rm -f "$lib/lib$name.a"
  emar rcs "$lib/lib$name.a" "$objs"/*.o
}

build_libraries() {
  local work=$cache/src
  rm -rf "$work" "$cache/obj" "$lib" "$inc"
  mkdir -p "$work" "$inc/SDL2" "$lib"
  stage "fetching Debian sources"
  (cd "$work" && apt-get source -qq "${sources[@]}" > fetch.log 2>&1) || { cat "$work/fetch.log" >&2; exit 1; }
  stage_done
  local d
  dir() { find "$work" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }
  local copt="-O2 -w"

  stage "zlib"
  d=$(dir zlib)
  (cd "$d" && archive z "$copt -DHAVE_UNISTD_H" adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c \
    gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c)
  cp "$d"/zlib.h "$d"/zconf.h "$inc/"
  stage_done

  stage "libpng"
  d=$(dir libpng1.6)
  cp "$d/scripts/pnglibconf.h.prebuilt" "$d/pnglibconf.h"
  (cd "$d" && archive png "$copt -I$inc -DPNG_ARM_NEON_OPT=0 -DPNG_INTEL_SSE_OPT=0" png.c pngerror.c pngget.c \
    pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c \
    pngwtran.c pngwutil.c)
  cp "$d"/png.h "$d"/pngconf.h "$d"/pnglibconf.h "$inc/"
  stage_done

  stage "freetype"
  d=$(dir freetype)
  # Only what a TrueType font needs: the game ships DejaVu.
  cat > "$d/include/freetype/config/ftmodule.h" <<'EOF'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
EOF
  (cd "$d" && archive freetype "$copt -DFT2_BUILD_LIBRARY -DFT_CONFIG_OPTION_SYSTEM_ZLIB -Iinclude -I$inc" \
    src/base/ftsystem.c src/base/ftinit.c src/base/ftdebug.c src/base/ftbase.c src/base/ftbbox.c \
    src/base/ftglyph.c src/base/ftbitmap.c src/base/ftmm.c src/base/ftstroke.c src/base/ftsynth.c \
    src/truetype/truetype.c src/sfnt/sfnt.c src/smooth/smooth.c src/autofit/autofit.c src/psnames/psnames.c \
    src/pshinter/pshinter.c src/raster/raster.c src/gzip/ftgzip.c)
  cp -r "$d/include/." "$inc/"
  stage_done

  stage "SDL2"
  d=$(dir libsdl2)
  # SDL's own Emscripten configuration (include/SDL_config_emscripten.h), no threads.
  local sdl_dirs=(src src/atomic src/audio src/audio/emscripten src/audio/dummy src/audio/disk src/cpuinfo
    src/dynapi src/events src/file src/filesystem/emscripten src/haptic src/haptic/dummy src/hidapi
    src/joystick src/joystick/emscripten src/joystick/virtual src/libm src/loadso/dlopen src/locale
    src/locale/emscripten src/misc src/misc/emscripten src/power src/power/emscripten src/render
    src/render/opengles2 src/render/software src/sensor src/sensor/dummy src/stdlib src/thread
    src/thread/generic src/timer src/timer/unix src/video src/video/yuv2rgb src/video/emscripten
    src/video/dummy)
  local files=() x
  shopt -s nullglob
  for x in "${sdl_dirs[@]}"; do files+=("$d/$x"/*.c); done
  shopt -u nullglob
  (cd "$d" && archive SDL2 "$copt -Iinclude -Isrc -DSDL_JOYSTICK_VIRTUAL=1" "${files[@]}")
  cp "$d"/include/*.h "$inc/SDL2/"
  stage_done

  stage "SDL2_image, SDL2_ttf, SDL2_mixer"
  d=$(dir libsdl2-image)
  (cd "$d" && archive SDL2_image "$copt -I$inc/SDL2 -I$inc -DLOAD_PNG -DLOAD_BMP" $(ls IMG*.c | grep -v WIC))
  cp "$d/SDL_image.h" "$inc/SDL2/"
  d=$(dir libsdl2-ttf)
  (cd "$d" && archive SDL2_ttf "$copt -I$inc/SDL2 -I$inc -DTTF_USE_HARFBUZZ=0" SDL_ttf.c)
  cp "$d/SDL_ttf.h" "$inc/SDL2/"
  d=$(dir libsdl2-mixer)
  # The game's sounds are WAV files: no music codecs.
  (cd "$d" && archive SDL2_mixer "$copt -I$inc/SDL2 -Iinclude -Isrc -Isrc/codecs -DMUSIC_WAV" src/mixer.c \
    src/music.c src/utils.c src/effect_position.c src/effect_stereoreverse.c src/effects_internal.c \
    src/codecs/load_aiff.c src/codecs/load_voc.c src/codecs/music_wav.c src/codecs/mp3utils.c)
  cp "$d/include/SDL_mixer.h" "$inc/SDL2/"
  stage_done

  stage "box2d"
  d=$(dir box2d)
  (cd "$d" && archive box2d "-O2 -w -std=c++17 -Iinclude -Isrc" $(find src -name '*.cpp' | sort))
  cp -r "$d/include/box2d" "$inc/"
  stage_done

  stage "sqlite3"
  d=$(dir sqlite3)
  # No WAL: its shared index needs shared memory a page does not have; the
  # rollback journal is as safe against a killed tab.
  # The amalgamation is generated from the tree (tclsh), then compiled as one file.
  (cd "$d" && make -f Makefile.linux-gcc TOP=. sqlite3.c > amalgamation.log 2>&1) ||
    { cat "$d/amalgamation.log" >&2; exit 1; }
  (cd "$d" && archive sqlite3 "-O2 -w -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_WAL" \
    sqlite3.c)
  cp "$d/sqlite3.h" "$inc/"
  stage_done

  rm -rf "$work" "$cache/obj"
  echo "$key" > "$cache/key"
}

total_start=$(date +%s)
if [ ! -f "$cache/key" ]; then
  build_libraries
else
  echo "web: libraries from $cache"
fi
[ "${1:-}" = "--libraries-only" ] && exit 0

stage "the game"
mkdir -p build-web
version=$(sed -n 's/^project(BrickVolley VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
make -f web/Makefile -j "$jobs" LIBS="$cache" OUT=build-web VERSION="$version" --no-print-directory \
  > build-web/make.log 2>&1 ||
  { grep -E "error|Error" -A3 build-web/make.log | head -60 >&2 || true; echo "web: the game's build failed; see build-web/make.log" >&2; exit 1; }
stage_done
echo "web: built build-web/ in $(( $(date +%s) - total_start )) s"
