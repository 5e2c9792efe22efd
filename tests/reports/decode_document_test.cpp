// Rules for the document as a whole, which both decoders must apply alike. Every accepted case
// here holds no member either record knows, so it must decode to an empty record.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "report_printers.h"
#include "reports/decode.h"

namespace dv::reports {
namespace {

struct DocumentCase {
  const char* name;
  std::string bytes;
  bool accepted;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }
};

std::string nestedArrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// {"x":{"x":...{}}} with `depth` objects in all.
std::string nestedObjects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 1; i < depth; ++i) text += "{\"x\":";
  return text + "{}" + std::string(depth - 1, '}');
}

const DocumentCase kDocumentCases[] = {
    {"EmptyObject", "{}", true},
    {"WhiteSpaceAround", " \t\r\n{}\r\n\t ", true},
    {"UnknownMembersOfEveryType",
     R"({"x":[1,{"y":null}],"n":-1.5e3,"s":"t","b":false,"z":null,"o":{"p":[]}})", true},
    // One byte order mark at the very start is tolerated, as by other platforms' decoders.
    {"ByteOrderMarkAtStart", "\xEF\xBB\xBF{}", true},
    // The top-level object counts as one level: 512 levels in all are the most a document has.
    {"NestingAtTheLimit", "{\"x\":" + nestedArrays(511) + "}", true},
    {"NestedObjectsAtTheLimit", nestedObjects(512), true},
    {"EscapedSurrogatePair", R"({"x":"\ud83d\ude00"})", true},
    {"NumberUnderflowsToZero", R"({"x":1e-999})", true},
    {"IntegerBeyond64BitsInRange", R"({"x":18446744073709551616})", true},

    {"EmptyOutput", "", false},
    {"WhiteSpaceOnly", " \n\t", false},
    {"TrailingText", "{} x", false},
    {"TrailingLine", "{}\nDone.\n", false},
    {"SecondObject", "{}\n{}", false},
    {"PlainTextLineBefore", "glimmet: checking status\n{}", false},
    {"RunFailureText", "Couldn't run glimmet:\nNo such file or directory", false},
    {"TopLevelArray", "[]", false},
    {"TopLevelArrayOfObject", "[{}]", false},
    {"TopLevelString", R"("{}")", false},
    {"TopLevelNumber", "42", false},
    {"TopLevelTrue", "true", false},
    {"TopLevelFalse", "false", false},
    {"TopLevelNull", "null", false},
    {"CutOffMidString", R"({"verdict":"act)", false},
    {"UnclosedObject", "{", false},
    {"TrailingComma", R"({"x":1,})", false},
    {"SingleQuotes", "{'x':1}", false},
    {"UnquotedKey", "{x:1}", false},
    {"CommentBefore", "/* c */{}", false},
    {"CommentAfter", "{} // c", false},
    {"NulAfterObject", std::string("{}\0", 3), false},
    {"NulThenText", std::string("{}\0garbage", 10), false},
    {"NulBeforeObject", std::string("\0{}", 3), false},
    {"FormFeedIsNotWhiteSpace", "\f{}", false},
    {"ByteOrderMarkAfterWhiteSpace", " \xEF\xBB\xBF{}", false},
    {"InvalidUtf8InString", "{\"x\":\"\xff\"}", false},
    {"OverlongUtf8InString", "{\"x\":\"\xc0\xaf\"}", false},
    {"EncodedSurrogateInString", "{\"x\":\"\xed\xa0\x80\"}", false},
    {"InvalidUtf8InKey", "{\"\xff\":1}", false},
    {"LoneSurrogateEscape", R"({"x":"\ud800"})", false},
    {"RawControlCharacterInString", "{\"x\":\"a\tb\"}", false},
    {"NumberOverflow", R"({"x":1e999})", false},
    {"NegativeNumberOverflow", R"({"x":-1e999})", false},
    {"IntegerOverflowingDouble", "{\"x\":" + std::string(400, '9') + "}", false},
    {"NaN", R"({"x":NaN})", false},
    {"NestingBeyondTheLimit", "{\"x\":" + nestedArrays(512) + "}", false},
    {"NestedObjectsBeyondTheLimit", nestedObjects(513), false},
    {"VeryDeepNesting", "{\"x\":" + nestedArrays(100000) + "}", false},
    {"VeryDeepNestingCutOff", "{\"x\":" + std::string(100000, '['), false},
    {"Infinity", R"({"x":Infinity})", false},
};

class DocumentRules : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(DocumentRules, BothDecodersAgree) {
  const DocumentCase& c = GetParam();
  if (c.accepted) {
    EXPECT_EQ(decodeStatus(c.bytes), Status{});
    EXPECT_EQ(decodeUpdateInfo(c.bytes), UpdateInfo{});
  } else {
    EXPECT_EQ(decodeStatus(c.bytes), std::nullopt);
    EXPECT_EQ(decodeUpdateInfo(c.bytes), std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(Reports, DocumentRules, ::testing::ValuesIn(kDocumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dv::reports
