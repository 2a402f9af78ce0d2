// KVR_expressionParser: the text of an expression to a tree. A hand-written scanner and a
// descent over five binary levels (loosest first: "=" "<>"; "<" "<=" ">" ">="; "+" "-"; "*" "/";
// "^", each left-associative), the conditional a ? b : c, unary minus (tighter than all of
// them) and calls of the built-ins. The first error is kept with its 0-based position and
// parsing goes on, so later faults only count. Three hooks let a subclass restrict variables,
// look functions up its own way and rewrite calls once they are read. Nothing is logged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/base/limits.h"
#include "expressions/expression.h"
#include "expressions/functions.h"

class KVR_expressionParser {
  public:
    // A text nested deeper than this is refused (core/base/limits.h).
    static constexpr int kMaxNesting = vorne::kMaxExpressionNesting;

    KVR_expressionParser() = default;
    KVR_expressionParser(const KVR_expressionParser&) = delete;
    KVR_expressionParser& operator=(const KVR_expressionParser&) = delete;
    virtual ~KVR_expressionParser() = default;

    // The tree, or null after any error; errorText and errorPosition (either may be null) are
    // written only on error.
    KVR_expressionPtr Parse(const std::string& text, std::string* errorText, int* errorPosition);

  protected:
    // Token codes of the scanner (other tokens are their character's code).
    enum {
        kEnd = 0,
        kIdentifier = 1,
        kNumber = 2,
        kNotEqual = 35,
        kLessEqual = 123,
        kGreaterEqual = 125
    };

    // False refuses the variable with "Invalid variable '<name>': <reason>".
    virtual bool ValidateVariable(const std::string& name, std::string& reason);
    // False gives "Unknown function: <name>". arity < 0: at least -arity arguments.
    virtual bool FindFunction(const std::string& name, std::unique_ptr<KVR_function>& function,
                              int& arity);
    // The tree that stands for the call just read; null refuses it with message.
    virtual KVR_expressionPtr TranslateFunction(std::unique_ptr<KVR_function> function,
                                                std::string& message);

  private:
    // A subtree and its nesting levels (see kMaxNesting).
    struct Parsed {
        KVR_expressionPtr tree;
        int levels = 0;
    };
    // One construct whose parse is under way (kept on a heap stack: input controls the depth).
    struct Frame;
    using Frames = std::vector<Frame>;

    void NextToken();
    void ScanNumber();
    void ReportError(const std::string& message);
    // Counts a level entered on the way down; false (and parsing stops) beyond kMaxNesting.
    bool EnterLevel();
    void LeaveLevel() { --depth_; }
    // A subtree deeper than kMaxNesting stops parsing.
    void CheckLevels(const Parsed& parsed);
    Parsed ParseConditional();
    void StartConditional(Frames& frames);
    // Reads the first tokens of a factor: true when the factor is complete in value, false when
    // it opened a construct whose inner factor comes next.
    bool StartFactor(Frames& frames, Parsed& value);
    bool StartCall(Frames& frames, const std::string& name, Parsed& value);
    // Hands the finished subtree in value to the innermost frame: true when that frame is done
    // (popped, its own subtree now in value), false when it waits for another factor.
    bool Continue(Frames& frames, Parsed& value);
    bool ContinueBinary(Frame& frame, Parsed& value);
    Parsed Reduce(Frame& frame, Parsed right);
    // The call on top has read its arguments so far: start the next one (false) or finish the
    // call, successfully or not (true, the frame popped).
    bool NextCallStep(Frames& frames, Parsed& value);
    bool FailCall(Frames& frames, Parsed& value);
    Parsed FinishCall(Frame& frame);

    const std::string* text_ = nullptr;
    size_t position_ = 0;
    int errorCount_ = 0;
    std::string* errorText_ = nullptr;
    int* errorPosition_ = nullptr;
    int token_ = kEnd;
    double number_ = 0.0;
    std::string identifier_;
    int depth_ = 0;
    bool stopped_ = false;  // too deep: every further token reads as the end of the text
};

// Parses with a base parser made for the call; either output may be null.
KVR_expressionPtr KVR_ParseExpression(const std::string& text, int* errorPosition = nullptr,
                                      std::string* errorText = nullptr);
// The tree (empty when the text does not parse), given one Simplify pass when simplify is set.
KVR_expressionPtr KVR_ParseAndSimplify(const std::string& text, bool simplify);
