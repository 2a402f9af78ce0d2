// libFuzzer target for the lexical analyser and the speaker base's statement readers: the
// first byte picks the dialect and the way tokens are taken, the rest is the model text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/array.h"
#include "formats/file_format.h"
#include "formats/text/lexical_analizer.h"
#include "fuzz/read_write_read.h"
#include "vorne.h"

namespace {

class FuzzSpeaker : public KVR_fileFormat {
  public:
    FuzzSpeaker() : KVR_fileFormat(nullptr) {}
    int ReadFile(const char* path) override { return OpenLexer(path, 1); }
    int WriteFile(const char*) override { return 0; }
};

void Tokenize(const std::string& path, int dialect, unsigned mode) {
    KVR_lexicalAnalizer lexer(dialect);
    if (lexer.OpenFile(path.c_str())) return;
    if (mode & 1) lexer.AppendBlanks(",|");
    KVR_token token{};
    // Every token is consumed at least once, so the walk ends with the input.
    for (unsigned step = 0; lexer.NextToken(token) == 0; ++step) {
        if ((mode & 2) && step % 3 == 0 && lexer.Unget() == 0) continue;
        lexer.Consume();
    }
}

void ReadStatements(const std::string& path) {
    FuzzSpeaker speaker;
    if (speaker.ReadFile(path.c_str())) return;
    KVR_stringArray ids;
    KVR_stringArray texts;
    KVR_doubleArray numbers;
    KVR_intArray ints;
    int n = 0;
    while (!speaker.IsBlockEnd()) {
        int status = speaker.ReadIntField("N", n);
        if (status == kNotThisKeyword) status = speaker.ReadBoolField("B", n);
        if (status == kNotThisKeyword && speaker.PeekIsOpenParen() == 1) {
            status = speaker.ReadDoubleList(numbers);
            if (status) status = speaker.ReadIntList(ints);
            if (status) status = speaker.ReadIdentifierList(ids);
            if (status) status = speaker.ReadStringList(texts);
        }
        if (status && speaker.SkipBlock()) return;
        if (speaker.ExpectToken(KVR_lexicalAnalizer::kPunctuator, ";")) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KVR_InitializeEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string path = FuzzScratchPath("lexer");
    if (!WriteFuzzInput(path, data + 1, size - 1)) return 0;
    Tokenize(path, 1 + data[0] % 5, data[0] / 5);
    if (data[0] % 5 == 0) ReadStatements(path);
    return 0;
}
