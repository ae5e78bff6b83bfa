/*
 * Pins down the JSON getters and text writers by example, mostly as tables of inputs with the
 * result and output value each must give. Output variables start from a recognisable value such as
 * 7 or "untouched", so a row checks both the returned bool and what a refused conversion leaves
 * behind. Strings follow different rules from numbers here: a failed numeric string may still have
 * written a partial or clamped result. The quoting test compares AppendJsonQuoted with
 * JsonToCompactText, which serves as the reference.
 */
#include "effects/jsonaccess.h"

#include <gtest/gtest.h>

namespace effects {
namespace {

Json::Value JsonOf(const std::string& text) {
  Json::Value v;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(text, v)) << text;
  return v;
}

TEST(JsonAccess, UIntMember) {
  // Strings wrap or clamp where numbers are refused. "-1" negates modulo 2^32 to 4294967295 and
  // succeeds, while the number -1 fails and leaves 7. "4294967296" is one past the range, so it
  // fails but still writes the maximum. 1234.9 loses its fraction, and null counts as 0.
  struct Row { const char* json; bool ok; uint32_t value; } rows[] = {
      {R"({"ssrc": "1234"})", true, 1234},
      {R"({"ssrc": 1234.9})", true, 1234},
      {R"({"ssrc": -1})", false, 7},
      {R"({"ssrc": "12a"})", false, 12},
      {R"({"ssrc": " 42"})", true, 42},
      {R"({"ssrc": "-1"})", true, 4294967295u},
      {R"({"ssrc": null})", true, 0},
      {R"({"ssrc": 4294967296})", false, 7},
      {R"({"ssrc": "4294967296"})", false, 4294967295u},
      {R"({"ssrc": "-4294967296"})", false, 4294967295u},
      {R"({"ssrc": " -2"})", true, 4294967294u},
      {R"({"ssrc": "1-"})", false, 1},
      {R"({"ssrc": "12\u0000x"})", false, 12},
      {R"({"ssrc": "7e-3"})", false, 7},
      {R"({"ssrc": ""})", false, 0},
      {R"({"ssrc": [1]})", false, 7},
      {R"({"other": 1})", false, 7},
      {R"([1])", false, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    uint32_t out = 7;
    EXPECT_EQ(row.ok, GetUIntFromJsonObject(JsonOf(row.json), "ssrc", &out));
    EXPECT_EQ(row.value, out);
  }
}

TEST(JsonAccess, ScalarConversions) {
  int32_t i = 0;
  EXPECT_FALSE(GetIntFromJson(Json::Value("99999999999"), &i));
  EXPECT_EQ(2147483647, i);
  EXPECT_FALSE(GetIntFromJson(Json::Value(3e10), &i));
  // Truncation is towards zero: -7.9 becomes -7, not -8.
  EXPECT_TRUE(GetIntFromJson(Json::Value(-7.9), &i));
  EXPECT_EQ(-7, i);
  // The explicit length keeps the bytes after the NUL. A conversion that judged only the C string
  // would see "12" and accept it.
  EXPECT_FALSE(GetIntFromJson(Json::Value(std::string("12\0x", 4)), &i));

  bool b = true;
  // The match is case-sensitive: "TRUE" is refused although "false" below is accepted.
  EXPECT_FALSE(GetBoolFromJson(Json::Value("TRUE"), &b));
  EXPECT_TRUE(GetBoolFromJson(Json::Value(0.0), &b));
  EXPECT_FALSE(b);
  EXPECT_TRUE(GetBoolFromJson(Json::Value(2), &b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(GetBoolFromJson(Json::Value("false"), &b));
  EXPECT_FALSE(b);

  double d = 0;
  EXPECT_TRUE(GetDoubleFromJson(Json::Value(true), &d));
  EXPECT_EQ(1.0, d);
  EXPECT_TRUE(GetDoubleFromJson(Json::Value("1e3"), &d));
  EXPECT_EQ(1000.0, d);
  EXPECT_FALSE(GetDoubleFromJson(Json::Value(""), &d));
  EXPECT_FALSE(GetDoubleFromJson(Json::Value(std::string("1.5\0", 4)), &d));
  EXPECT_FALSE(GetDoubleFromJson(Json::Value(Json::objectValue), &d));

  // A whole double prints without a decimal point, so 3.0 gives "3", and 1e20 takes exponent form.
  // Null and containers have no string form and leave the output alone.
  struct Row { Json::Value in; bool ok; const char* text; } rows[] = {
      {Json::Value(3.0), true, "3"},
      {Json::Value(2.5), true, "2.5"},
      {Json::Value(false), true, "false"},
      {Json::Value(4294967295u), true, "4294967295"},
      {Json::Value(-12), true, "-12"},
      {Json::Value(1e20), true, "1e+20"},
      {Json::Value("as is"), true, "as is"},
      {Json::Value(), false, "untouched"},
      {Json::Value(Json::arrayValue), false, "untouched"},
  };
  for (const Row& row : rows) {
    std::string out = "untouched";
    EXPECT_EQ(row.ok, GetStringFromJson(row.in, &out));
    EXPECT_EQ(row.text, out);
  }
}

TEST(JsonAccess, ObjectsArraysAndText) {
  Json::Value out(5);
  EXPECT_FALSE(GetValueFromJsonObject(Json::Value(Json::arrayValue), "a", &out));
  EXPECT_FALSE(GetValueFromJsonObject(Json::Value(), "a", &out));
  EXPECT_FALSE(GetValueFromJsonObject(JsonOf(R"({"b":1})"), "a", &out));
  // Three misses in a row, on an array, a null and an object without the key, must all have kept
  // the initial 5.
  EXPECT_EQ(5, out.asInt());
  EXPECT_TRUE(GetValueFromJsonObject(JsonOf(R"({"a":null})"), "a", &out));
  EXPECT_TRUE(out.isNull());

  std::vector<double> list;
  // Conversion stops at "x", so the valid 4 after it is not added.
  EXPECT_FALSE(GetDoublesFromJsonArray(JsonOf(R"([1, "2", "x", 4])"), &list));
  EXPECT_EQ((std::vector<double>{1.0, 2.0}), list);
  // The list still holds 1 and 2 from the call above; a non-array input must empty it too.
  EXPECT_FALSE(GetDoublesFromJsonArray(JsonOf(R"({"a":1})"), &list));
  EXPECT_TRUE(list.empty());

  EXPECT_EQ(R"({"a":[true],"b":1})", JsonToCompactText(JsonOf(R"({"b": 1, "a": [true]})")));
  Json::Value array = ValuesToJsonArray({Json::Value(1), Json::Value("x")});
  EXPECT_EQ(R"([1,"x"])", JsonToCompactText(array));
  EXPECT_EQ("[]", JsonToCompactText(ValuesToJsonArray({})));
}

// A long log line is quoted a piece at a time: every piece size gives the
// writer's own text, with sequences of two to four bytes, invalid leads
// (one that swallows a quote after it, one at the very end), control bytes
// and a NUL at every place a piece could end.
TEST(JsonAccess, QuotedInPiecesAsTheWriterQuotes) {
  // Literals are split after some escapes because a hex escape takes every hex digit that follows,
  // so \xA9 followed by "cd" would be read as one escape. The length 11 on the NUL text counts the
  // literal's own terminator, so that text also ends in a NUL.
  const std::string texts[] = {
      "",
      "plain text",
      std::string("q\"b\\s\n\r\t\b\f\x01\x1f\x7f/", 14),
      std::string("nul\0inside", 11),
      "ab\xC3\xA9" "cd\xE2\x82\xAC" "e\xF0\x9F\x98\x80" "fgh\xC3\xA9",
      "\xE2\x82\xAC\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9\xC3\xA9",
      "x\xC3\"y\xFFz\xF0\x9F" "abcd\xE2",
      "\x80\xBF\xF8\xFE\xC0\xAFtail\xC3",
  };
  for (const std::string& text : texts) {
    const std::string whole = JsonToCompactText(Json::Value(text.data(), text.data() + text.size()));
    // Piece size 0 must still make progress and give the same text as the others.
    for (const size_t piece : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{1} << 16}) {
      // Starting from "{" shows that the text is appended and not assigned.
      std::string out = "{";
      AppendJsonQuoted(text.data(), text.size(), &out, piece);
      EXPECT_EQ("{" + whole, out) << "piece " << piece << " of " << whole;
    }
    EXPECT_LE(whole.size(), JsonQuotedSizeBound(text.data(), text.size())) << whole;
  }
}

TEST(JsonAccess, FiniteNumbersOnly) {
  // The largest float is about 3.4028e38, so "h" just fits and "g" is just beyond it.
  const Json::Value props = JsonOf(R"({"a": "nan", "b": "-inf", "c": "1e999", "d": "2.5", "e": true,
                                       "f": 1e300, "g": -3.5e38, "h": 3.4e38})");
  float out = 7.0f;
  // Finite doubles beyond the float range ("f", "g") are infinite floats.
  for (const char* key : {"a", "b", "c", "f", "g", "missing"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(GetFiniteFloatFromJsonObject(props, key, &out));
    EXPECT_EQ(out, 7.0f);
  }
  EXPECT_TRUE(GetFiniteFloatFromJsonObject(props, "d", &out));
  EXPECT_EQ(out, 2.5f);
  EXPECT_TRUE(GetFiniteFloatFromJsonObject(props, "e", &out));
  EXPECT_EQ(out, 1.0f);
  EXPECT_TRUE(GetFiniteFloatFromJsonObject(props, "h", &out));
  EXPECT_EQ(out, 3.4e38f);
}

}  // namespace
}  // namespace effects
