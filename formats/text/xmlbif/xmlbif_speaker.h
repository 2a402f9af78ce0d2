// KVR_xmlSpeaker: reads and writes XMLBIF 0.3 (.xml03, format code 6), the interchange format
// of Bayesian networks and simple influence diagrams: VARIABLE elements give a node's kind,
// name and outcomes, DEFINITION elements its parents and table. The reader runs the engine's
// own lexer, not an XML parser: tags are read as tokens, while element texts and whatever
// stands between elements are taken as raw characters, since real files hold names such as
// "dog out" or "light-on" that are no tokens. A failing element is skipped to the next
// closing tag, so that the rest of the file is still read.
#pragma once

#include <string>
#include <unordered_map>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "formats/text/statement_reader.h"

class KVR_xmlSpeaker : public vorne::StatementReader {
  public:
    explicit KVR_xmlSpeaker(KVR_network* network) : vorne::StatementReader(network) {}

    // 0, the lexer's failure to open the file, or the failure that ends the read: no BIF
    // element (kNoMoreTokens), a wrong version (kOutOfRange), a broken BIF or NETWORK element
    // (kSyntaxError), the end of the input between elements (kNoMoreTokens).
    int ReadFile(const char* path) override;
    // 0, kFileIoFailed when the file cannot be opened or written.
    int WriteFile(const char* path) override;
    // Recovery: skips up to and including the next closing tag of any name; kNoMoreTokens at
    // the end of the input.
    int SkipBlock() override;
    int BeginLineContinuation() override;
    int EndLineContinuation() override;

  private:
    // What stands at the '<' the input has reached, seen without consuming it.
    struct Markup {
        enum Kind { kOther, kStart, kClose, kComment, kCdata, kDeclaration, kInstruction };
        Kind kind = kOther;
        std::string name;  // of a start or closing tag
    };
    Markup NextMarkup();
    // A comment, CDATA section, declaration or processing instruction at the input, skipped
    // whole; false (nothing done) for anything else.
    bool SkipIgnorable(const Markup& markup);

    // ---- reading: each answers 0 or a failure ----
    int FindTag(const char* name, int report);
    int ReadVersion(const char* version);
    // A quoted attribute value (double or single quotes); kSyntaxError, nothing logged, when
    // none follows.
    int ReadAttributeValue(std::string& value);
    // 1 when the next markup (comments passed over) closes name, or the input has ended.
    int IsClosingTag(const char* name);
    int ReadClosingTag(const char* name);
    // Skips text, comments, unknown elements and closing tags of other elements than the
    // enclosing one; stops before a known element or the enclosing element's closing tag.
    int SkipToKnownElement(const char* enclosing);
    // 1 when the next markup is the start of the element name (compared exactly).
    int NextElementIs(const char* name);
    // The whole element at the input, whatever it holds.
    int SkipElement(const std::string& name);
    int SkipToClosingTag(const std::string& name);
    // The start tag of the element name (matched without regard to case); kNotThisKeyword,
    // nothing consumed, when another element comes. empty tells a tag that closes itself
    // ("<NAME/>"), after which the element is read whole.
    int ReadStartTag(const char* name, bool& empty);
    // The element's text, entities decoded and blanks trimmed; kNotThisKeyword, nothing
    // consumed, when another element comes.
    int ReadTextElement(const char* name, std::string& text);
    int ReadTableElement(const char* name, KVR_doubleArray& numbers);
    int ReadVariableType();
    int ReadNetwork();
    int ReadNetworkChild();
    int ReadNetworkField(const std::string& element);
    int ReadVariable();
    int ReadVariableChild(int node);
    int ReadVariableField(int node, const std::string& element);
    int ReadDefinition();
    int ReadDefinitionField(const std::string& element);
    int AddDefinitionArcs();
    int SetDefinitionTable();
    int ReportMisplaced(const std::string& element);
    // The node a FOR or GIVEN names: by the name a VARIABLE gave it, else by identifier; -1.
    int FindNodeByText(const std::string& text) const;

    // ---- writing ----
    int WritePrologue();
    int WriteBif();
    int WriteNetworkBody();
    int WriteVariables(const KVR_intArray& order);
    int WriteDefinitions(const KVR_intArray& order);
    int WriteVariable(int handle);
    int WriteDefinition(int handle);
    void WriteTextElement(const char* name, const char* text);
    // A line at the current depth, as it is.
    void WriteTagLine(const std::string& text);

    // The VARIABLE being read.
    KVR_idArray outcomes_;
    // The DEFINITION being read.
    KVR_doubleArray numbers_;
    KVR_intArray parents_;
    int definitionNode_ = -1;
    int tableRead_ = 0;
    // Nodes by the text of their NAME, the first node of each name.
    std::unordered_map<std::string, int> nodesByName_;
};
