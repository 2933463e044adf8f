# `cmake --install` into a temporary prefix, which is then moved: the tool,
# the package files, the manual page and the completion all work from the
# new place, with the source and build trees out of reach.
#
# Environment: SOURCE, BUILD, CMAKE, GENERATOR, CXX, LIBDIR (the library
# folder below the prefix), MAN_PAGE (1 when the build made the manual page).
source "$(dirname "$0")/common.sh"
make_scratch

"$CMAKE" --install "$BUILD" --prefix "$scratch/staged" >/dev/null
mv "$scratch/staged" "$scratch/prefix"
prefix="$scratch/prefix"

for file in bin/chipdb "$LIBDIR/libMalvirex.so" "$LIBDIR/ChipSelectInfo.cfg" \
            include/malvirex/malvirex.h share/malvirex/samples/db/ChipInfo.ini \
            share/malvirex/samples/db/ChipProperty.cfg share/malvirex/samples/db/ChipSFR.cfg \
            "$LIBDIR/cmake/Malvirex/MalvirexConfig.cmake" \
            "$LIBDIR/cmake/Malvirex/MalvirexConfigVersion.cmake" \
            "$LIBDIR/pkgconfig/malvirex.pc" share/bash-completion/completions/chipdb; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done

# The installed tool: its library, the part numbers beside it and the sample
# database, all found from where the tool now lies.
out=$(without_trees "$prefix/bin/chipdb" show AM5160_EXT) || fail "chipdb show failed"
expect_in "$out" "chip_item: AM5160_EXT" "ext_rom_code_start: first_bank=32"
out=$(without_trees "$prefix/bin/chipdb" partno AM5160_EXT_BGA) || fail "chipdb partno failed"
expect_in "$out" "maps to AM5160_EXT" "production name AM5160E-B64"
out=$(without_trees "$prefix/bin/chipdb" prop AM5160_EXT Package) || fail "chipdb prop failed"
expect_in "$out" "LQFP64"

# A host built against the installed package, the headers compiled as C++17
# with every warning an error; it loads the library and reads the sample
# database at the paths the package gives.
host_expected=("AM5160_EXT: bank 1 starts at 0x" "AM5160_EXT: production name AM5160E-L64")
warnings=(-Wall -Wextra -Wpedantic -Wshadow -Werror)

"$CMAKE" -S "$SOURCE/examples/host" -B "$scratch/host-cmake" -G "$GENERATOR" \
  -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_CXX_STANDARD=17 -DCMAKE_CXX_EXTENSIONS=OFF \
  -DCMAKE_CXX_FLAGS="${warnings[*]}" \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
"$CMAKE" --build "$scratch/host-cmake" >/dev/null
out=$(without_trees "$scratch/host-cmake/host") || fail "the host built with find_package failed"
expect_in "$out" "${host_expected[@]}"

export PKG_CONFIG_PATH="$prefix/$LIBDIR/pkgconfig"
libfile=$(pkg-config --variable=libfile malvirex)
sampledb=$(pkg-config --variable=sampledb malvirex)
[ "$(pkg-config --modversion malvirex)" = "$("$prefix/bin/chipdb" --version | cut -d' ' -f2)" ] ||
  fail "malvirex.pc gives another version than the tool"
# shellcheck disable=SC2046  # the flags are words
"$CXX" -std=c++17 "${warnings[@]}" $(pkg-config --cflags malvirex) \
  -DHOST_LIBRARY="\"$libfile\"" -DHOST_MAIN_FILE="\"$sampledb\"" \
  "$SOURCE/examples/host/host.cpp" -o "$scratch/host-pc" $(pkg-config --libs malvirex)
out=$(without_trees "$scratch/host-pc") || fail "the host built with pkg-config failed"
expect_in "$out" "${host_expected[@]}"
# By file name alone the library is found where the system looks.
out=$(LD_LIBRARY_PATH="$prefix/$LIBDIR" without_trees "$scratch/host-pc" libMalvirex.so \
      "$sampledb") || fail "the host did not find libMalvirex.so by name"
expect_in "$out" "${host_expected[@]}"

# The manual page documents every command; groff, where present, reads it.
if [ "$MAN_PAGE" = 1 ]; then
  page="$prefix/share/man/man1/chipdb.1"
  [ -f "$page" ] || fail "the manual page is not installed"
  grep -q "^\.TH CHIPDB " "$page" || fail "the manual page has no .TH CHIPDB title"
  commands=$("$prefix/bin/chipdb" --help | sed -n '/^\(Subcommands\|SUBCOMMANDS\):/,/^$/s/^  \([^ ]*\).*/\1/p')
  [ -n "$commands" ] || fail "no commands in chipdb --help"
  for command in $commands; do
    grep -q "^\.SS \"chipdb $command\"" "$page" || fail "the manual page lacks '$command'"
  done
  if command -v groff >/dev/null; then
    expect_in "$(groff -man -Tutf8 -P-b -P-u "$page" 2>&1)" "COMMANDS" "ENVIRONMENT"
  fi
else
  echo "note: no help2man, so no manual page to check"
fi

bash "$(dirname "$0")/completion_test.sh" "$prefix/share/bash-completion/completions/chipdb" \
  "$prefix/bin/chipdb"
echo "the installed tree works from its new place"
