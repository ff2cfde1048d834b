// The text form of shader descriptors, in both directions.
#include <cstdlib>

#include "runtime/Error.h"
#include "scene/ShaderDesc.h"
#include "scene/textFields.h"

namespace {

// Converts shader descriptors to and from one line of text. The first word, a name or a number,
// selects the shader, and aToShaderDesc and shaderDescToA pass the work to the methods registered
// for it. aToUniformSD starts from the shader's default descriptor and applies the remaining words
// in order, so later words override earlier ones; uniformSDToA prints the fields in that same
// form.
const char ILLEGAL_COUNT[] = "aToUniformSD: illegal field in attribute list: ";

// Applies one field word; a field that needs one value and has another number is reported and
// takes its first value when it has one.
void applyField(AttrDesc* d, const scene::FieldWord& w) {
  static const struct {
    const char* name;
    uint8_t bit;
  } BITS[] = {{"facet", SD_FACET}, {"cinterp", SD_CINTERP}, {"shadow_backface", SD_SHADOW_BACKFACE}};
  for (const auto& b : BITS) {
    if (w.is(b.name)) {
      // A flag word only adds its bit, and any values after the name are ignored.
      setSdShaderFlags(d, sdShaderFlags(d) | b.bit);
      return;
    }
  }
  if (w.is("color")) {
    // Fewer than four values leave the other components as they were: "color=255,128" changes only
    // the first two.
    for (int i = 0; i < w.values() && i < 4; ++i)
      d[SD_COLOR + i] = static_cast<uint8_t>(scene::decimalValue(w.value(i)));
    return;
  }
  // The position in this table is the case number in the switch below, and the color components
  // must stay last, from 6 on: "b" is 8 and sets SD_COLOR + 2.
  static const char* const ONE_VALUE[] = {"link", "flags", "ka", "kd", "ks", "sp", "r", "g", "b", "a"};
  int field = -1;
  for (int i = 0; i < 10; ++i)
    if (w.is(ONE_VALUE[i])) field = i;
  if (field < 0) {
    Error("aToUniformSD: Illegal field in attribute list (%s)\n", w.name());
    return;
  }
  // Extra values are reported but the first still counts; with none the field keeps its value.
  if (w.values() != 1) w.report(ILLEGAL_COUNT);
  if (w.values() < 1) return;
  const char* v = w.value(0);
  switch (field) {
    case 0:
      setDescLink(d, static_cast<int16_t>(scene::decimalValue(v)));
      break;
    case 1: {
      int32_t f;
      // uniformSDToA prints the flags in hexadecimal, where decimalValue would stop at the "x" and
      // give 0. The whole byte is replaced, so "facet flags=0" ends with the bit clear and
      // "flags=0 facet" with it set.
      aToInt(v, &f);
      setSdShaderFlags(d, static_cast<uint8_t>(f));
      break;
    }
    case 2:
      setSdKa(d, static_cast<float>(strtod(v, nullptr)));
      break;
    case 3:
      setSdKd(d, static_cast<float>(strtod(v, nullptr)));
      break;
    case 4:
      setSdKs(d, static_cast<float>(strtod(v, nullptr)));
      break;
    case 5:
      setSdSp(d, static_cast<int16_t>(scene::decimalValue(v)));
      break;
    default:
      d[SD_COLOR + field - 6] = static_cast<uint8_t>(scene::decimalValue(v));
      break;
  }
}

}  // namespace

AttrDesc* aToShaderDesc(int count, char** words) {
  if (count < 1) {
    Error("aToShaderDesc: missing shader name\n");
    return nullptr;
  }
  return getAToSDMth(scene::firstWordId(words[0], getShaderIDByName))(count, words);
}

AttrDesc* aToUniformSD(int count, char** words) {
  // Reads words[0] without looking at count, so the caller must pass at least one word.
  AttrDesc* d = getDefaultSD(scene::firstWordId(words[0], getShaderIDByName));
  for (int i = 1; i < count; ++i) {
    scene::FieldWord w(words[i]);
    if (!w.empty()) applyField(d, w);
  }
  return d;
}

int shaderDescToA(FILE* out, const AttrDesc* d) {
  // The name goes first because aToShaderDesc looks up the shader from the first word.
  fprintf(out, "%s ", getShaderNameByID(sdShader(d)));
  return getSDToAMth(sdShader(d))(out, d);
}

int uniformSDToA(FILE* out, const AttrDesc* d) {
  const uint8_t* c = sdColor(d);
  const uint8_t f = sdShaderFlags(d);
  fprintf(out, "link=%d color=%d,%d,%d,%d flags=0x%x ka=%g kd=%g ks=%g sp=%d %s %s %s\n", descLink(d), c[0], c[1], c[2],
          c[3], f, static_cast<double>(sdKa(d)), static_cast<double>(sdKd(d)), static_cast<double>(sdKs(d)), sdSp(d),
          (f & SD_FACET) ? "facet" : "", (f & SD_SHADOW_BACKFACE) ? "shadow_backface" : "",
          (f & SD_CINTERP) ? "cinterp" : "");
  return 0;
}
