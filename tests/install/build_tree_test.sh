# The tool of a build tree that has been copied elsewhere, with the original
# trees out of reach, still finds the library, the part-number file and the
# sample database of the copy.
#
# Environment: SOURCE, BUILD, TOOL, LIBRARY, PARTNO (ChipSelectInfo.cfg beside
# the library), SAMPLES (the sample database the build stages).
source "$(dirname "$0")/common.sh"
make_scratch

copy="$scratch/build"
for file in "$TOOL" "$LIBRARY" "$PARTNO" "$SAMPLES"; do
  relative=${file#"$BUILD"/}
  [[ $relative != "$file" ]] || fail "$file is not in the build tree $BUILD"
  mkdir -p "$copy/$(dirname "$relative")"
  cp -R "$file" "$copy/$relative"
done
tool="$copy/${TOOL#"$BUILD"/}"

out=$(without_trees "$tool" show AM5160_EXT) || fail "chipdb show failed"
expect_in "$out" "chip_item: AM5160_EXT"
out=$(without_trees "$tool" partno AM5160_EXT_BGA) || fail "chipdb partno failed"
expect_in "$out" "production name AM5160E-B64"
echo "the copied build tree works on its own"
