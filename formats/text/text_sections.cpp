/*
 * Writes the shared sections of a keyed text layout (headers, screen data, outcome names,
 * probability and cost lists) and reads the two openings that need more than one token. Section
 * writers fetch values from a record and pass them to the base's field writers, which put the text
 * out through output_. The small writers are the parts of the larger ones: a rectangle goes inside
 * a screen section, and quoted pairs serve both properties and documents. An opened block raises
 * the indentation of output_, so each opening needs its matching block end before anything else is
 * written at the outer level. The network is used to turn handles into identifiers and to find a
 * node's cost.
 */
#include "formats/text/text_sections.h"

#include <string>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/records/creation.h"
#include "core/records/documentation.h"
#include "core/records/header.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/user_properties.h"
#include "core/tables/dmatrix.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/tables/truth_table.h"
#include "formats/text/number_text.h"

using Lex = KVR_lexicalAnalizer;

// The key is only tried, so a caller can test one key after another. Once it has matched it is
// consumed, and any other failure status means the input already stands inside the statement.
int KVR_textSections::ReadBlockStart(const char* key) {
    if (ExpectToken(Lex::kIdentifier, key)) return kNotThisKeyword;
    if (int status = Expect(Lex::kPunctuator, "=")) return status;
    return Expect(Lex::kPunctuator, "{");
}

int KVR_textSections::WriteBlockStart(const char* key) {
    WriteAtLineStart(key, 0);
    Wrapped(" = \n");
    // Two separate steps: the brace stands one level in and the contents two. A missing
    // WriteBlockEnd would leave all later text shifted.
    output_.IndentMore();
    WriteAtLineStart("{\n", 0);
    output_.IndentMore();
    return kNoError;
}

// The mark stays set on output_ until EndLineContinuation clears it with a null, so the two calls
// belong in pairs round the text they serve.
int KVR_textSections::BeginLineContinuation() {
    return output_.SetContinuation("\\ ");
}

int KVR_textSections::EndLineContinuation() {
    return output_.SetContinuation(nullptr);
}

// Values are added to what the list already holds, and those read before a failure stay in it.
// After the name and colon, "3 5 8 NEXT" adds 3, 5 and 8 and leaves NEXT for the caller; no number
// at all is also accepted.
int KVR_textSections::ReadColonIntList(const char* name, KVR_intArray& list) {
    if (!name) return kNoError;
    if (ExpectToken(Lex::kIdentifier, name)) return kNotThisKeyword;
    if (int status = Expect(Lex::kPunctuator, ":")) return status;
    while (NextIsInteger() == 1) {
        int value = 0;
        if (int status = ReadInteger(value)) return status;
        if (int status = list.Add(value)) return status;
    }
    return kNoError;
}

// Fields without a block round them, for use inside a block the caller has opened; WriteHeader
// adds the HEADER block.
int KVR_textSections::WriteHeaderFields(const KVR_header& header) {
    WriteStringField("ID", header.GetId(), 0, 0);
    WriteQuotedStringField("NAME", header.GetName());
    WriteQuotedStringField("COMMENT", header.GetComment());
    return kNoError;
}

int KVR_textSections::WriteHeader(const KVR_header& header) {
    WriteBlockStart("HEADER");
    WriteHeaderFields(header);
    return WriteBlockEnd();
}

int KVR_textSections::WriteCreation(const KVR_creation& creation) {
    WriteQuotedStringField("CREATOR", creation.GetCreator());
    WriteQuotedStringField("CREATED", creation.GetCreated());
    WriteQuotedStringField("MODIFIED", creation.GetModified());
    return kNoError;
}

int KVR_textSections::WriteRectangle(const KVR_rectangle& rectangle) {
    WriteIntField("CENTER_X", rectangle.GetCenterX());
    WriteIntField("CENTER_Y", rectangle.GetCenterY());
    WriteIntField("WIDTH", rectangle.GetWidth());
    WriteIntField("HEIGHT", rectangle.GetHeight());
    return kNoError;
}

int KVR_textSections::WriteScreenInfo(const KVR_screenInfo& screen) {
    // The block holds the rectangle alone: it is closed before the colours and fonts, which are
    // fields of the enclosing section.
    WriteBlockStart("POSITION");
    WriteRectangle(screen.GetPosition());
    WriteBlockEnd();
    WriteIntField("COLOR", screen.GetColor());
    WriteIntField("SELCOLOR", screen.GetSelColor());
    WriteIntField("FONT", screen.GetFont());
    WriteIntField("FONTCOLOR", screen.GetFontColor());
    WriteIntField("BORDERTHICKNESS", screen.GetBorderThickness());
    WriteIntField("BORDERCOLOR", screen.GetBorderColor());
    // Both arc kinds are shown unless said otherwise, so only a hidden kind is written.
    if (!(screen.GetArcFlags() & KVR_screenInfo::kShowInArcs)) WriteBoolField("SHOWINARCS", 0);
    // With only kShowInArcs set, SHOWOUTARCS = 0 is the one arc field written; with both flags set
    // there is none.
    if (!(screen.GetArcFlags() & KVR_screenInfo::kShowOutArcs)) WriteBoolField("SHOWOUTARCS", 0);
    return kNoError;
}

int KVR_textSections::WriteScreen(const KVR_screenInfo& screen) {
    WriteBlockStart("SCREEN");
    WriteScreenInfo(screen);
    return WriteBlockEnd();
}

// Here the property's name is itself the key of the field, whereas WritePairs puts it out as a
// quoted text.
int KVR_textSections::WriteUserProperties(const KVR_userProperties& properties) {
    for (int i = 0; i < properties.GetNumberOfProperties(); ++i)
        WriteQuotedStringField(properties.GetPropertyName(i), properties.GetPropertyValue(i));
    return kNoError;
}

void KVR_textSections::WriteQuotedPair(const char* name, const char* value, int escape) {
    WriteAtLineStart("\"", 0);
    WriteText(name ? name : "", escape);
    // The closing quotes are never broken from their texts: a break there would fall inside
    // the string and be read back as part of it.
    Plain("\"");
    // Between the two strings a line break does no harm, so these parts may wrap.
    Wrapped(" = \"");
    WriteText(value ? value : "", escape);
    Plain("\"");
    Wrapped(";\n");
}

int KVR_textSections::WritePairs(const KVR_userProperties& properties) {
    for (int i = 0; i < properties.GetNumberOfProperties(); ++i)
        WriteQuotedPair(properties.GetPropertyName(i), properties.GetPropertyValue(i), 0);
    return kNoError;
}

int KVR_textSections::WritePairs(const KVR_documentation& documentation) {
    for (int i = 0; i < documentation.GetNumberOfDocuments(); ++i)
        WriteQuotedPair(documentation.GetTitle(i), documentation.GetPath(i), 0);
    return kNoError;
}

// The same entries as in the WritePairs overload, but with escaping asked for, so the two forms
// differ for texts that escaping changes.
int KVR_textSections::WriteDocumentation(const KVR_documentation& documentation) {
    for (int i = 0; i < documentation.GetNumberOfDocuments(); ++i)
        WriteQuotedPair(documentation.GetTitle(i), documentation.GetPath(i), 1);
    return kNoError;
}

// A null text writes nothing, not even the key. Otherwise one pair of braces holds centre x,
// centre y, width, height and then the text, in that order.
int KVR_textSections::WriteScreenComment(const char* text, const KVR_rectangle& rectangle) {
    if (!text) return kNoError;
    KVR_intArray fields;
    for (int v : {rectangle.GetCenterX(), rectangle.GetCenterY(), rectangle.GetWidth(),
                  rectangle.GetHeight()})
        fields.Add(v);
    WriteAtLineStart("SCREENCOMMENT", 0);
    Wrapped(" = ");
    Wrapped(" { ");
    WriteIntList(fields, 0);
    Plain(",\"");
    WriteText(text, 1);
    Plain("\"};\n");
    return kNoError;
}

void KVR_textSections::WriteOutcomeIds(const char* key, KVR_nodeDefinition& definition) {
    const KVR_idArray* names = definition.GetOutcomesNames();
    // The conditional makes a temporary array, a copy of the names or an empty one, which lives
    // only until the call returns.
    WriteIdentifierListField(key, names ? *names : KVR_idArray(), 0);
}

void KVR_textSections::WriteDefinitionItems(const char* key, KVR_nodeDefinition& definition) {
    KVR_doubleArray* items = nullptr;
    // A table that cannot be had (one too large to build) is written empty; the read back
    // then keeps the definition's own numbers.
    if (definition.GetDefinitionItems(&items) != kNoError) items = nullptr;
    WriteDoubleListField(key, items ? *items : KVR_doubleArray(), 1);
}

int KVR_textSections::WriteNameStatesProbabilities(KVR_nodeDefinition& definition) {
    WriteOutcomeIds("NAMESTATES", definition);
    WriteDefinitionItems("PROBABILITIES", definition);
    return kNoError;
}

int KVR_textSections::WriteNoisyMaxStatesProbabilities(KVR_noisyMAX& definition) {
    WriteOutcomeIds("NAMESTATES", definition);
    // Emptied again below if the fetch fails, so that a partly filled list is never written.
    KVR_doubleArray numbers;
    // Parameters that cannot be had are written as an empty list, as a table that cannot be.
    if (definition.GetNetParametersArray(numbers) != kNoError) numbers.CleanUp();
    WriteDoubleListField("PROBABILITIES", numbers, 0);
    return kNoError;
}

// The results are written as state names instead of numbers, so this section has no PROBABILITIES.
int KVR_textSections::WriteResultingStates(KVR_truthTable& definition) {
    WriteOutcomeIds("NAMESTATES", definition);
    KVR_stringArray states;
    definition.GetResultingStates(states);
    return WriteIdentifierListField("RESULTINGSTATES", states, 0);
}

int KVR_textSections::WriteNameChoices(KVR_nodeDefinition& definition) {
    WriteOutcomeIds("NAMECHOICES", definition);
    return kNoError;
}

// One entry is written per handle, in the order of the handles. A node without an identifier gets
// the placeholder instead of being dropped, so the entries after it keep their positions.
void KVR_textSections::WriteNodeIdList(const char* key, const KVR_intArray& handles,
                                       const char* placeholder) {
    KVR_stringArray ids;
    for (int i = 0; i < handles.NumItems(); ++i) {
        KVR_node* node = network_ ? network_->GetNode(handles[i]) : nullptr;
        const char* id = node ? node->GetId() : nullptr;
        ids.Add(id ? id : placeholder);
    }
    WriteIdentifierListField(key, ids, 0);
}

// Without a network it fails before writing anything. The parents are those over cost arcs, not
// the node's ordinary parents, and a node without a cost still gets a COSTS field, with an empty
// list.
int KVR_textSections::WriteCostBody(int handle) {
    if (!network_) return kOutOfRange;
    WriteNodeIdList("PARENTS", *network_->GetParents(handle, KVR_network::kCostArc),
                    "UnknownParent");
    KVR_node* node = network_->GetNode(handle);
    KVR_nodeCost* cost = node ? node->GetCost() : nullptr;
    WriteDoubleListField("COSTS", cost ? cost->GetCosts().GetItems() : KVR_doubleArray(), 1);
    return kNoError;
}
