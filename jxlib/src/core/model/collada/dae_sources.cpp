// The importer's data layer: arrays, accessors, matrices and integer lists
// read from the document's texts.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

#include "base/debug.h"
#include "core/model/collada/dae_model_parser.h"

namespace CV52 {

// A double beyond float's range becomes an infinity explicitly, because casting such a value is
// undefined behaviour: 1e39 gives positive infinity. NaN fails both comparisons and goes through
// the cast as NaN.
float jxDaeToFloat(double value) {
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// Returns false, with the value at zero, only when the token does not begin with a number.
// Characters after the number are ignored, so "1.5abc" reads as 1.5 and counts as a success. An
// out-of-range number is a success too.
bool jxDaeReadDouble(std::string_view token, double* value) {
  *value = 0.0;
  const char* first = token.data();
  const char* last = first + token.size();
  // std::from_chars does not accept a leading plus sign, so it is stepped over here.
  if (first != last && *first == '+') ++first;
  const std::from_chars_result r = std::from_chars(first, last, *value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small reads as zero, too large as an infinity of its sign.
    const bool negative = first != last && *first == '-';
    const size_t e = token.find_first_of("eE");
    // from_chars reports overflow and underflow with the same error and leaves the value
    // untouched, so the sign after the exponent letter tells them apart. "-1e-400" becomes -0.0,
    // and "1e400" becomes infinity.
    const bool tiny = e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-';
    if (tiny)
      *value = negative ? -0.0 : 0.0;
    else
      *value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  if (r.ec != std::errc()) {
    *value = 0.0;
    return false;
  }
  return true;
}

// Drops the success flag: a token that is not a number reads as 0.0, which jxDaeReadDouble has
// already stored.
double jxDaeParseDouble(std::string_view token) {
  double value = 0.0;
  jxDaeReadDouble(token, &value);
  return value;
}

// Parses in 64 bits and then clamps, so a value outside 32 bits saturates instead of wrapping:
// "3000000000" gives 2147483647. Reading stops at the first character that is not a digit, so
// "1.9" gives 1, and a token without a number gives 0.
int32_t jxDaeParseInt(std::string_view token) {
  const char* first = token.data();
  const char* last = first + token.size();
  if (first != last && *first == '+') ++first;
  int64_t value = 0;
  const std::from_chars_result r = std::from_chars(first, last, value);
  // Here the number does not even fit 64 bits and was not stored, so the sign in the text picks
  // the limit.
  if (r.ec == std::errc::result_out_of_range)
    return (first != last && *first == '-') ? std::numeric_limits<int32_t>::min()
                                            : std::numeric_limits<int32_t>::max();
  if (r.ec != std::errc()) return 0;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The views own no characters, so the text must stay alive and unchanged for as long as the tokens
// are used.
void jxDaeSplit(const char* text, std::vector<std::string_view>* tokens) {
  tokens->clear();
  TDaeTokens walk(text);
  std::string_view token;
  while (walk.Next(&token)) tokens->push_back(token);
}

// Never returns null: a missing element or one without text gives an empty string, so the
// tokenizer can be started without a check.
const char* jxDaeText(const TiXmlElement* element) {
  const char* text = element ? element->GetText() : nullptr;
  return text ? text : "";
}

// A missing attribute and one without a readable number both give 0, so callers cannot tell them
// from a written zero. A minus sign is not accepted for an unsigned number, so "-5" gives 0 as
// well.
uint64_t jxDaeCountAttribute(const TiXmlElement* element, const char* name) {
  const char* text = element ? element->Attribute(name) : nullptr;
  if (!text) return 0;
  while (TDaeTokens::IsSpace(*text)) ++text;
  if (*text == '+') ++text;
  const char* last = text + std::char_traits<char>::length(text);
  uint64_t value = 0;
  const std::from_chars_result r = std::from_chars(text, last, value);
  // Too large to count is larger than any document: the guards refuse it.
  if (r.ec == std::errc::result_out_of_range) return std::numeric_limits<uint64_t>::max();
  return r.ec == std::errc() ? value : 0;
}

// ---------------------------------------------------------------------------
// Accessors.

template <class T>
TDAEModelParser::ArrayAccessor<T>::ArrayAccessor(const TiXmlElement* accessor, const std::vector<T>* array)
    : mData(array) {
  if (!accessor || !array) return;
  // The caller has checked the count against the document's bound; the
  // other two are positions, kept in 32 bits.
  mCount = static_cast<uint32_t>(std::min<uint64_t>(jxDaeCountAttribute(accessor, "count"), UINT32_MAX));
  mStride = static_cast<uint32_t>(std::min<uint64_t>(jxDaeCountAttribute(accessor, "stride"), UINT32_MAX));
  mOffset = static_cast<uint32_t>(std::min<uint64_t>(jxDaeCountAttribute(accessor, "offset"), UINT32_MAX));
  // A missing stride arrives as 0 and becomes 1, meaning tightly packed single values. A stride of
  // 0 would put every element at the same position.
  if (mStride == 0) mStride = 1;
  // Without elements the array is dropped, so End() returns 0 and the range check in
  // DaeStoreAccessor passes.
  if (mCount == 0) {
    mData = nullptr;
    return;
  }
  if (array->empty()) return;
  uint64_t position = 0;
  for (const TiXmlElement* param = accessor->FirstChildElement("param"); param;
       param = param->NextSiblingElement("param")) {
    const char* type = param->Attribute("type");
    const uint32_t n = ParamTypeToNumComponents(type ? std::string_view(type) : std::string_view());
    const char* name = param->Attribute("name");
    // Only named params enter mParams, but unnamed ones still move the position on. Three float
    // params of which the second has no name give the positions 0 and 2. One named float4x4 gives
    // 0 to 15.
    if (name && *name) {
      for (uint32_t k = 0; k < n; ++k) mParams.push_back(static_cast<uint32_t>(std::min<uint64_t>(position + k, UINT32_MAX)));
    }
    position += n;
  }
}

// Gives one past the last array index that the accessor's params reach. With offset 0, count 4,
// stride 3 and params 0, 1, 2 this is 0 + 3 * 3 + 2 + 1 = 12. The four inputs are 32-bit and the
// sum is taken in 64 bits, where even their largest values do not wrap, so the result can be
// compared with the array's size directly.
template <class T>
uint64_t TDAEModelParser::ArrayAccessor<T>::End() const {
  if (!mData || mCount == 0) return 0;
  uint32_t largest = 0;
  for (uint32_t p : mParams) largest = std::max(largest, p);
  return mOffset + static_cast<uint64_t>(mCount - 1) * mStride + largest + 1;
}

// The template bodies live in this source file, so other files can link only against the types
// instantiated here. A new element type needs its own line.
template class TDAEModelParser::ArrayAccessor<float>;
template class TDAEModelParser::ArrayAccessor<int32_t>;
template class TDAEModelParser::ArrayAccessor<str>;

// The lookup ignores case, so "Float4x4" gives 16. The table is built once, on the first call.
// Adding a type here shifts the positions of the params that follow it in an accessor.
uint32_t TDAEModelParser::ParamTypeToNumComponents(std::string_view type) {
  static const std::unordered_map<std::string, uint32_t> kComponents = [] {
    std::unordered_map<std::string, uint32_t> table;
    const struct {
      uint32_t n;
      std::initializer_list<const char*> names;
    } kRows[] = {
        {1, {"bool", "float", "int", "datetime"}},
        {2, {"bool2", "float2", "int2"}},
        {3, {"bool3", "float3", "int3"}},
        {4, {"bool4", "float4", "int4", "float2x2", "int2x2"}},
        {6, {"float2x3", "float3x2"}},
        {7, {"float7"}},
        {8, {"float2x4", "float4x2"}},
        {9, {"float3x3", "int3x3"}},
        {12, {"float3x4", "float4x3"}},
        {16, {"float4x4", "int4x4"}},
    };
    for (const auto& row : kRows)
      for (const char* name : row.names) table.emplace(name, row.n);
    // The named and enumerated types hold one value each, as does every
    // name the table does not know.
    return table;
  }();
  std::string lower(type);
  // The cast to unsigned char is required: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto found = kComponents.find(lower);
  return found == kComponents.end() ? 1u : found->second;
}

// ---------------------------------------------------------------------------
// Arrays.

bool TDAEModelParser::StateMaps::CheckCount(uint64_t count, const char* what) const {
  // The counts are claims made by the document and decide how much memory is allocated, so they
  // must pass here before a container is sized. A count equal to the limit is accepted.
  if (count <= mCountLimit) return true;
  jxWriteDbg(str::getFormatted("ERROR TDaeFile: %s: %s count %s exceeds the document's %s bytes",
                               jxLogExcerpt(mFileName), what, std::to_string(count).c_str(),
                               std::to_string(mCountLimit).c_str()));
  return false;
}

// Keeps a running total for the whole import. CheckCount bounds a single list, while this bounds
// their sum, so that many lists of acceptable size cannot add up without limit. A refused request
// leaves the total unchanged, and a smaller one may still succeed later.
bool TDAEModelParser::StateMaps::Spend(uint64_t values, const char* what) {
  // The product saturates at the largest 64-bit value instead of wrapping to a small budget.
  const uint64_t budget =
      mCountLimit > UINT64_MAX / kValuesPerByte ? UINT64_MAX : mCountLimit * kValuesPerByte;
  // Compares with what is left rather than adding first, since the sum could overflow. With a
  // budget of 100 and 90 spent, a request for 15 fails because 15 is more than 10.
  if (mValuesSpent <= budget && values <= budget - mValuesSpent) {
    mValuesSpent += values;
    return true;
  }
  jxWriteDbg(str::getFormatted("ERROR TDaeFile: %s: %s refused: it needs %s values where the import has spent %s of "
                               "its %s (%s for each of the document's %s bytes)",
                               jxLogExcerpt(mFileName), what, std::to_string(values).c_str(),
                               std::to_string(mValuesSpent).c_str(), std::to_string(budget).c_str(),
                               std::to_string(kValuesPerByte).c_str(), std::to_string(mCountLimit).c_str()));
  return false;
}

void TDAEModelParser::StateMaps::CountNonFinite(const TiXmlElement* element, const float* values, size_t count) {
  uint64_t n = 0;
  for (size_t i = 0; i < count; ++i) n += std::isfinite(values[i]) ? 0 : 1;
  // The set keeps an element from being counted twice when its values are read more than once.
  // Elements with only finite values are not recorded.
  if (n > 0 && mNonFiniteElements.insert(element).second) mNonFinite += n;
}

// Remembers the array handled last, for the fallback in AddSource. Callers pass at most one
// non-null pointer. After a refusal all three are null, so the fallback cannot pick up an array
// from an earlier call.
void TDAEModelParser::StateMaps::SetCurrent(const str& id, std::vector<int32_t>* ints, std::vector<float>* floats,
                                            std::vector<str>* strings) {
  mCurrentId = id;
  mCurrentInts = ints;
  mCurrentFloats = floats;
  mCurrentStrings = strings;
}

// The first array with a given id wins: a later call with that id selects the stored one without
// reading text, applying the factor or spending budget. The count attribute fixes the size, not
// the text. A count of 5 over "1 2 3" gives 1 2 3 0 0, and surplus numbers are ignored.
bool TDAEModelParser::StateMaps::AddFloatArray(const TiXmlElement* element, float factor) {
  const str id(element->Attribute("id") ? element->Attribute("id") : "");
  const auto known = mFloatArrays.find(id);
  if (known != mFloatArrays.end()) {
    SetCurrent(id, nullptr, &known->second, nullptr);
    return true;
  }
  const uint64_t count = jxDaeCountAttribute(element, "count");
  if (!CheckCount(count, "float_array") || !Spend(count, "float_array")) {
    SetCurrent(id, nullptr, nullptr, nullptr);
    return false;
  }
  // The entry is created only after both checks, so a refused array leaves nothing that AddSource
  // could find by id.
  std::vector<float>& values = mFloatArrays[id];
  values.assign(static_cast<size_t>(count), 0.0f);
  TDaeTokens tokens(jxDaeText(element));
  std::string_view token;
  for (size_t i = 0; i < values.size() && tokens.Next(&token); ++i)
    values[i] = jxDaeToFloat(jxDaeParseDouble(token) * factor);
  CountNonFinite(element, values.data(), values.size());
  SetCurrent(id, nullptr, &values, nullptr);
  return true;
}

bool TDAEModelParser::StateMaps::AddIntArray(const TiXmlElement* element) {
  const str id(element->Attribute("id") ? element->Attribute("id") : "");
  const auto known = mIntArrays.find(id);
  if (known != mIntArrays.end()) {
    SetCurrent(id, &known->second, nullptr, nullptr);
    return true;
  }
  std::vector<int32_t> values;
  // An expected number of 0 makes the parser take the element's own count attribute. The values
  // are parsed into a local list and moved into the map only on success, so a refusal leaves no
  // entry behind.
  if (!ParseIntArrayElement(&values, element, 0, *this)) {
    SetCurrent(id, nullptr, nullptr, nullptr);
    return false;
  }
  std::vector<int32_t>& stored = mIntArrays[id];
  stored = std::move(values);
  SetCurrent(id, &stored, nullptr, nullptr);
  return true;
}

// Stricter than the numeric arrays: fewer names than the count make the result false. The array is
// stored all the same, with empty names at its end, and a later call with the same id returns
// true.
bool TDAEModelParser::StateMaps::AddStringArray(const TiXmlElement* element) {
  const str id(element->Attribute("id") ? element->Attribute("id") : "");
  const auto known = mStringArrays.find(id);
  if (known != mStringArrays.end()) {
    SetCurrent(id, nullptr, nullptr, &known->second);
    return true;
  }
  const uint64_t count = jxDaeCountAttribute(element, "count");
  if (!CheckCount(count, "name array") || !Spend(count, "name array")) {
    SetCurrent(id, nullptr, nullptr, nullptr);
    return false;
  }
  std::vector<str>& names = mStringArrays[id];
  names.assign(static_cast<size_t>(count), str());
  TDaeTokens tokens(jxDaeText(element));
  std::string_view token;
  // Names are kept whole: they must match the bones' sids byte for byte.
  size_t n = 0;
  for (; n < names.size() && tokens.Next(&token); ++n)
    names[n] = str(token.data(), static_cast<unsigned long>(token.size()));
  SetCurrent(id, nullptr, nullptr, &names);
  return n == names.size();
}

namespace {

// Stores an accessor over `array` when it stays inside it; an accessor over
// an empty array reads defaults and is kept.
template <class T>
bool DaeStoreAccessor(std::map<str, TDAEModelParser::ArrayAccessor<T>>& accessors, const str& key,
                      const TiXmlElement* accessor, const std::vector<T>* array,
                      const TDAEModelParser::StateMaps& maps) {
  TDAEModelParser::ArrayAccessor<T> made(accessor, array);
  // The check is made once, before the accessor is stored. With 12 values, count 5, stride 3 and
  // params 0, 1, 2, End() is 15 and the accessor is refused.
  if (!array->empty() && made.End() > array->size()) {
    jxWriteDbg(str::getFormatted("ERROR TDaeFile: %s: the accessor of source %s reaches value %s of %s",
                                 jxLogExcerpt(maps.mFileName), jxLogExcerpt(key), std::to_string(made.End()).c_str(),
                                 std::to_string(array->size()).c_str()));
    return false;
  }
  accessors.emplace(key, std::move(made));
  return true;
}

}  // namespace

// Binds a source's accessor to its array and files it by the array's element type. A source that
// is already known or has no common accessor counts as success. The array is looked up by id among
// all those read so far, so it may come from another source.
bool TDAEModelParser::StateMaps::AddSource(const TiXmlElement* source) {
  const str key(source->Attribute("id") ? source->Attribute("id") : "");
  if (mFloatAccessors.count(key) || mIntAccessors.count(key) || mStringAccessors.count(key)) return true;
  const TiXmlElement* technique = source->FirstChildElement("technique_common");
  const TiXmlElement* accessor = technique ? technique->FirstChildElement("accessor") : nullptr;
  if (!accessor) return true;
  if (!CheckCount(jxDaeCountAttribute(accessor, "count"), "accessor")) return false;
  const char* named = accessor->Attribute("source");
  // A reference drops its first character, whatever it is.
  const str arrayId(named && *named ? named + 1 : "");
  if (const auto f = mFloatArrays.find(arrayId); f != mFloatArrays.end())
    return DaeStoreAccessor(mFloatAccessors, key, accessor, &f->second, *this);
  if (const auto i = mIntArrays.find(arrayId); i != mIntArrays.end())
    return DaeStoreAccessor(mIntAccessors, key, accessor, &i->second, *this);
  if (const auto s = mStringArrays.find(arrayId); s != mStringArrays.end())
    return DaeStoreAccessor(mStringAccessors, key, accessor, &s->second, *this);
  // Handles an accessor that names its own source instead of the array inside it. The array
  // selected last by SetCurrent is used then, which is why ParseSource adds the arrays right
  // before it calls AddSource.
  if (arrayId == key) {
    if (mCurrentFloats) return DaeStoreAccessor(mFloatAccessors, key, accessor, mCurrentFloats, *this);
    if (mCurrentInts) return DaeStoreAccessor(mIntAccessors, key, accessor, mCurrentInts, *this);
    if (mCurrentStrings) return DaeStoreAccessor(mStringAccessors, key, accessor, mCurrentStrings, *this);
  }
  return false;
}

// ---------------------------------------------------------------------------
// Sources and lists.

bool TDAEModelParser::ParseSource(const TiXmlElement* source) {
  if (!source) return false;
  // The numeric arrays' own results do not count: an array that was refused
  // leaves its accessor without an array, and that fails below.
  if (const TiXmlElement* floats = source->FirstChildElement("float_array")) mStateMaps.AddFloatArray(floats, 1.0f);
  if (const TiXmlElement* ints = source->FirstChildElement("int_array")) mStateMaps.AddIntArray(ints);
  bool result = true;
  if (const TiXmlElement* names = source->FirstChildElement("Name_array")) result = mStateMaps.AddStringArray(names);
  // The call stands left of the && so that the second array is read even when the first one
  // failed.
  if (const TiXmlElement* refs = source->FirstChildElement("IDREF_array"))
    result = mStateMaps.AddStringArray(refs) && result;
  // The arrays must be in place by now, because the accessor is resolved against them. AddSource
  // is called first in the expression, so the accessor is stored even if a name array came up
  // short.
  return mStateMaps.AddSource(source) && result;
}

namespace {

// Looks up "#pos" as "pos". The result points into the map and is valid as long as its entry is.
// Null means no reference, an unknown id or a source filed under another element type.
template <class T>
const T* DaeFindInputAccessor(const std::map<str, T>& accessors, const TiXmlElement* input) {
  const char* source = input ? input->Attribute("source") : nullptr;
  if (!source || !*source) return nullptr;
  const auto found = accessors.find(str(source + 1));
  return found == accessors.end() ? nullptr : &found->second;
}

}  // namespace

const TDAEModelParser::ArrayAccessor<float>* TDAEModelParser::GetFloatSourceFromInput(
    const TiXmlElement* input) const {
  return DaeFindInputAccessor(mStateMaps.mFloatAccessors, input);
}

const TDAEModelParser::ArrayAccessor<str>* TDAEModelParser::GetStringSourceFromInput(const TiXmlElement* input) const {
  return DaeFindInputAccessor(mStateMaps.mStringAccessors, input);
}

// Takes its length from the text alone, with no declared count and no budget check, unlike
// ParseIntArrayElement.
void TDAEModelParser::ParseIntArray(std::vector<int32_t>* list, const char* text) {
  list->clear();
  // Counted first, so that the list is allocated once.
  size_t n = 0;
  std::string_view token;
  for (TDaeTokens count(text); count.Next(&token);) ++n;
  list->reserve(n);
  for (TDaeTokens tokens(text); tokens.Next(&token);) list->push_back(jxDaeParseInt(token));
}

// On success the list holds exactly the expected number of values: 6 expected over "1 2 3 4" gives
// 1 2 3 4 0 0. On refusal it is empty. Callers can therefore index up to the expected number
// without looking at the text.
bool TDAEModelParser::ParseIntArrayElement(std::vector<int32_t>* list, const TiXmlElement* element, uint64_t expected,
                                           StateMaps& limits) {
  list->clear();
  // Zero means that the caller has no number of its own, so the element's count attribute decides.
  // A null element then counts as 0 and gives an empty list.
  if (expected == 0) expected = jxDaeCountAttribute(element, "count");
  const char* what = element ? element->Value() : "integer list";
  if (!limits.CheckCount(expected, what) || !limits.Spend(expected, what)) return false;
  // Values past the expected number are not read at all.
  const size_t n = static_cast<size_t>(expected);
  list->reserve(n);
  TDaeTokens tokens(jxDaeText(element));
  std::string_view token;
  while (list->size() < n && tokens.Next(&token)) list->push_back(jxDaeParseInt(token));
  list->resize(n, 0);
  return true;
}

// Reads the matrix row by row, so the value with index 7 lands in m[1][3]. Missing values become
// 0, not those of an identity matrix.
void TDAEModelParser::ScanMatrix(TMat4* matrix, const char* text, float factor) {
  TDaeTokens tokens(text);
  std::string_view token;
  for (size_t k = 0; k < 16; ++k)
    matrix->m[k / 4][k % 4] = tokens.Next(&token) ? jxDaeToFloat(jxDaeParseDouble(token)) : 0.0f;
  // Only the translation, the last column of the first three rows, is a length and takes the unit
  // factor. The rotation and scale part has no unit.
  for (int row = 0; row < 3; ++row) matrix->m[row][3] *= factor;
}

bool TDAEModelParser::ReadMat4s(std::vector<TMat4>* list, const ArrayAccessor<float>& accessor, float factor) {
  if (accessor.mStride == 16 && accessor.mParams.empty()) return true;
  // For accessors stored by AddSource the count has passed CheckCount, which bounds this
  // allocation.
  list->assign(accessor.mCount, TMat4());
  for (uint32_t i = 0; i < accessor.mCount; ++i) {
    TMat4& matrix = (*list)[i];
    for (uint32_t k = 0; k < 16; ++k) matrix.m[k / 4][k % 4] = accessor.Get(i, k);
    // The same rule as in ScanMatrix: the factor applies to the translation column only.
    for (int row = 0; row < 3; ++row) matrix.m[row][3] *= factor;
  }
  return true;
}

}  // namespace CV52
