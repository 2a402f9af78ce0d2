// The writing side of KVR_huginSpeaker: the net block, every node's block, then every node's
// potential, both in topological order. Indentation is 4 blanks per level; a table is written
// as lists nested over the parents, one innermost list per distribution (per run along the
// last parent for a utility table). Texts are escaped, so that a label or attribute holding a
// quote reads back.
#include <string>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/identifier.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/user_properties.h"
#include "core/tables/dmatrix.h"
#include "formats/text/hugin/hugin_speaker.h"
#include "formats/text/list_forms.h"
#include "formats/text/number_text.h"
#include "formats/text/written_nodes.h"

using vorne::IdOr;

namespace {

constexpr int kIndentWidth = 4;

// A property name as the reader takes it back: an identifier (the repair keeps its length).
std::string PropertyName(const char* name) {
    // MakeValidIdentifier works in place and keeps the length, so an empty name could never become
    // an identifier. A missing or empty one therefore begins as "x".
    std::string id = name && *name ? name : "x";
    if (!IsPlainIdentifier(id.c_str())) MakeValidIdentifier(&id[0]);
    return id;
}

}  // namespace

// No network counts as free of such nodes. WriteFile tests for that case separately beforehand.
int KVR_huginSpeaker::IsFreeOfMauNodes() const {
    return network_ ? vorne::IsFreeOfMauNodes(*network_) : 1;
}

int KVR_huginSpeaker::WriteIdentifierList(const KVR_stringArray& list, int flag) {
    return vorne::WriteQuotedIdList(*this, list, flag);
}

int KVR_huginSpeaker::WriteDoubleList(const KVR_doubleArray& list, int flag) {
    return vorne::WriteBlankDoubleList(*this, list, flag);
}

int KVR_huginSpeaker::WriteIntList(const KVR_intArray& list, int flag) {
    return vorne::WriteBlankIntList(*this, list, flag);
}

int KVR_huginSpeaker::WriteBlockStart(const char* name) {
    return vorne::WriteBraceBlockStart(*this, name);
}

// A refused or null text is no failure: nothing is added to the line and the answer is still 0.
// The caller's punctuation stays in place, so WriteStringField then leaves an empty pair of
// quotes.
int KVR_huginSpeaker::WriteText(const char* text, int escape) {
    // A text the reader would not take back whole is refused, never cut.
    if (!text || !FitsTheReader(text)) return kNoError;
    std::string out;
    if (escape)
        EscapeString(text, out);
    else
        out = text;
    Plain(out.c_str());
    return kNoError;
}

int KVR_huginSpeaker::WriteStringField(const char* name, const char* value, int quote,
                                       int escape) {
    // A null value leaves out the whole field, while an empty text is written as a pair of quotes.
    // Callers that need the field to survive have to pass "".
    if (!name || !value) return kNoError;
    WriteAtLineStart(name, 0);
    Plain(quote ? " = \"" : " = ");
    WriteText(value, escape);
    Plain(quote ? "\";\n" : ";\n");
    return kNoError;
}

int KVR_huginSpeaker::WriteFile(const char* path) {
    if (!network_) return kOutOfRange;
    if (!IsFreeOfMauNodes())
        return KVR_errorLog::Instance()->ReportError(
            kOutOfRange, "ERROR: This Network cannot be saved in Hugin format");
    if (int status = output_.Open(path, KVR_textFile::kWriteMode)) return status;
    output_.SetIndentWidth(kIndentWidth);
    // A failure from WriteNet reaches Finish, which is how a node type without a Hugin form makes
    // the write fail after the output has been opened.
    return output_.Finish(WriteNet());
}

int KVR_huginSpeaker::WriteNet() {
    WriteAtLineStart("net ", 0);
    Wrapped("\n{\n");
    output_.IndentMore();
    WriteNetAttributes();
    output_.IndentLess();
    WriteAtLineStart("}\n", 0);
    // A node that cannot be written stops the work here, before any potential is begun.
    if (int status = WriteNodes()) return status;
    return WritePotentials();
}

int KVR_huginSpeaker::WriteNetAttributes() {
    const KVR_rectangle& look =
        network_->GetSubmodelHandler()->GetDefaultNodeScreenInfo().GetPosition();
    KVR_intArray size;
    // Width goes first and height second, the order in which ReadNodeSize takes them back.
    size.Add(look.GetWidth());
    size.Add(look.GetHeight());
    return WriteIntListField("node_size", size, 0);
}

int KVR_huginSpeaker::WriteNodes() {
    // Worked out once for the whole layout. All nodes have to be turned against the same top, or
    // their distances from one another would change.
    const long long top = GetLayoutTop();
    return vorne::ForEachWrittenNode(*network_, [this, top](int h) {
        Wrapped("\n");
        if (int status = WriteNode(h, top)) return status;
        Wrapped("\n");
        return kNoError;
    });
}

// The word chosen here decides what the reader makes of the node. It turns "node" into a CPT, so
// truth tables and the two noisy types come back as CPTs with the table they had when written.
int KVR_huginSpeaker::WriteNodeKind(int handle) {
    const KVR_node* node = network_->GetNode(handle);
    switch (node->GetType()) {
        case kTypeTable:
            WriteAtLineStart("utility ", 0);
            return kNoError;
        case kTypeList:
            WriteAtLineStart("decision ", 0);
            return kNoError;
        case kTypeCpt:
        case kTypeTruthTable:
        case kTypeNoisyMax:
        case kTypeNoisyAdder:
            WriteAtLineStart("node ", 0);
            return kNoError;
        default: {
            const std::string message = std::string("ERROR: '") +
                                        IdOr(node->GetId(), "_Unnamed_Node_") +
                                        "' : Node type not supported by Hugin";
            return KVR_errorLog::Instance()->ReportError(kOutOfRange, message.c_str());
        }
    }
}

int KVR_huginSpeaker::WriteNode(int handle, long long top) {
    KVR_node* node = network_->GetNode(handle);
    // The kind is written first because it is the step that can refuse the node, before its id or
    // brace is put out.
    if (int status = WriteNodeKind(handle)) return status;
    Wrapped(IdOr(node->GetId(), "_Unnamed_Node_"));
    Wrapped("\n{\n");
    output_.IndentMore();
    // A node without a header or name gets no label line, and the reader then uses the id as the
    // name.
    WriteStringField("label", node->Header() ? node->Header()->GetName() : nullptr, 1, 1);
    // The reader turns the y axis back against its own top.
    const KVR_rectangle& r = node->GetInfo()->GetScreenInfo().GetPosition();
    KVR_intArray xy;
    xy.Add(r.GetCenterX());
    // With a top of 280, a centre at y = 300 is written as -20.
    xy.Add(FlippedY(top, r.GetCenterY()));
    WriteIntListField("position", xy, 0);
    KVR_nodeDefinition* definition = node->GetDefinition();
    // A utility node has a value and no states, so the field is left out for it.
    if (definition->GetType() != kTypeTable) {
        const KVR_idArray* ids = definition->GetOutcomesNames();
        if (ids) WriteIdentifierListField("states", *ids, 0);
    }
    const KVR_userProperties& properties = node->GetInfo()->GetUserProperties();
    for (int i = 0; i < properties.GetNumberOfProperties(); ++i) {
        const char* value = properties.GetPropertyValue(i);
        // A property without a value is written with an empty text, since a null would make
        // WriteStringField drop it along with its name.
        WriteStringField(PropertyName(properties.GetPropertyName(i)).c_str(), value ? value : "",
                         1, 1);
    }
    output_.IndentLess();
    WriteAtLineStart("}", 0);
    return kNoError;
}

int KVR_huginSpeaker::WritePotentials() {
    return vorne::ForEachWrittenNode(*network_, [this](int h) {
        Wrapped("\n");
        if (int status = WritePotential(h)) return status;
        Wrapped("\n");
        return kNoError;
    });
}

int KVR_huginSpeaker::WritePotential(int handle) {
    KVR_node* node = network_->GetNode(handle);
    WriteAtLineStart("potential (", 0);
    Plain(IdOr(node->GetId(), "_Unnamed_Node_"));
    // The bar is written even for a node without parents, as in "potential (A |)", because the
    // reader expects it after the child.
    Plain(" |");
    const KVR_intArray& parents = *network_->GetParents(handle);
    // The parents keep the network's order. The table in WriteData is nested in that order, and
    // the reader adds its arcs in the order of this list, so a change here would attach the
    // numbers to the wrong parent states.
    for (int i = 0; i < parents.NumItems(); ++i) {
        const KVR_node* parent = network_->GetNode(parents[i]);
        if (!parent || !parent->GetId()) continue;
        // The line may break at the blank between two parents, while the id itself goes out
        // unbroken.
        Wrapped(" ");
        Plain(parent->GetId());
    }
    Plain(")\n{\n");
    output_.IndentMore();
    WriteData(*node->GetDefinition());
    output_.IndentLess();
    WriteAtLineStart("}", 0);
    return kNoError;
}

int KVR_huginSpeaker::WriteData(KVR_nodeDefinition& definition) {
    const int type = definition.GetType();
    // The potential of a decision still has its head and braces, so its parents are kept and only
    // the data statement is missing.
    if (type == kTypeList) return kNoError;  // a decision has no table
    // For the causal-independence types this is the derived table.
    KVR_Dmatrix* table = nullptr;
    // A definition that gives no matrix leaves the braces empty, and the write goes on.
    if (definition.GetDefinitionMatrix(&table) != kNoError || !table) return kNoError;
    WriteAtLineStart("data = ", 0);
    output_.IndentMore();
    // A chance node with 2 outcomes under one parent with 3 states gives three inner lists of 2
    // numbers. A utility node under parents with 2 and 3 states gives two inner lists of 3
    // numbers, one for each state of the first parent.
    vorne::WriteNestedTable(*this, *table, type == kTypeTable ? 2 : 1, "\n");
    Wrapped(";\n");
    output_.IndentLess();
    return kNoError;
}
