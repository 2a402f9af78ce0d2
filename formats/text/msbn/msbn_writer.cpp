// The writing side of KVR_microsoftSpeaker: the network line, every node's declaration, then
// every node's object, both in topological order so that a reader meets each parent first.
// Indentation is 4 blanks per level; every write goes through the wrapped output.
#include <string>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/tables/dmatrix.h"
#include "formats/text/list_forms.h"
#include "formats/text/msbn/msbn_speaker.h"
#include "formats/text/number_text.h"
#include "formats/text/written_nodes.h"

using vorne::IdOr;

namespace {

constexpr int kIndentWidth = 4;

// The types written as a discrete node with a probability table. WriteDiscreteType and
// WriteProbabilityBlocks both ask here, so a type added to this list gets a state list in the
// first pass and a table block in the second. kTypeList is in it for its states; the second pass
// tests for it earlier and writes it without a table.
bool HasDiscreteForm(int type) {
    return type == kTypeList || type == kTypeCpt || type == kTypeTruthTable ||
           type == kTypeNoisyMax || type == kTypeNoisyAdder;
}

}  // namespace

// Without a network the answer is 1, so this does not replace the null test that WriteFile makes
// first.
int KVR_microsoftSpeaker::IsFreeOfMauNodes() const {
    return network_ ? vorne::IsFreeOfMauNodes(*network_) : 1;
}

int KVR_microsoftSpeaker::WriteIdentifierList(const KVR_stringArray& list, int flag) {
    return vorne::WriteQuotedIdList(*this, list, flag);
}

int KVR_microsoftSpeaker::WriteIntListField(const char* name, const KVR_intArray& list, int flag) {
    return vorne::WriteColonIntListField(*this, name, list, flag);
}

int KVR_microsoftSpeaker::WriteStringField(const char* name, const char* value, int quote,
                                           int escape) {
    return vorne::WriteColonStringField(*this, name, value, quote, escape);
}

int KVR_microsoftSpeaker::WriteBlockStart(const char* name) {
    return vorne::WriteBraceBlockStart(*this, name);
}

// Both refusals come before Open, so a network that cannot be written leaves an existing file at
// path as it was. WriteNetwork runs as the argument of Finish, which is handed its status.
int KVR_microsoftSpeaker::WriteFile(const char* path) {
    if (!network_) return kOutOfRange;
    if (!IsFreeOfMauNodes())
        return KVR_errorLog::Instance()->ReportError(
            kOutOfRange, "ERROR: This Network cannot be saved in Microsotf format");
    if (int status = output_.Open(path, KVR_textFile::kWriteMode)) return status;
    output_.SetIndentWidth(kIndentWidth);
    return output_.Finish(WriteNetwork());
}

// Needs network_ to be set, which WriteFile has checked. A failure among the declarations ends the
// writing before any probability block.
int KVR_microsoftSpeaker::WriteNetwork() {
    const KVR_header* header = network_->Header();
    const char* name = header ? header->GetName() : nullptr;
    WriteAtLineStart("belief network \"", 0);
    // Escaped, so that a name holding a quote reads back.
    WriteText(IdOr(name, "_Unnamed_Network_"), 1);
    Wrapped("\"\n");
    if (int status = WriteNodes()) return status;
    return WriteProbabilityBlocks();
}

int KVR_microsoftSpeaker::WriteNodes() {
    return vorne::ForEachWrittenNode(*network_, [this](int h) {
        Wrapped("\n");
        if (int status = WriteNode(h)) return status;
        Wrapped("\n");
        return kNoError;
    });
}

// Writes one declaration: name, type with states, position, then the label that marks decisions
// and utilities. A node without info is refused before anything of it is written, since the
// position comes from there.
int KVR_microsoftSpeaker::WriteNode(int handle) {
    KVR_node* node = network_->GetNode(handle);
    if (!node || !node->GetInfo()) return kOutOfRange;
    WriteAtLineStart("node ", 0);
    Wrapped(IdOr(node->GetId(), "_Unnamed_Node_"));
    Wrapped("\n");
    WriteAtLineStart("{\n", 0);
    output_.IndentMore();
    WriteStringField("name", node->Header() ? node->Header()->GetName() : nullptr, 1, 1);
    // kOutOfRange here means that the type has no MSBN form, as for an equation node or one
    // without a definition. A utility passes, though it gets no type line.
    if (WriteDiscreteType(handle) == kOutOfRange) {
        const std::string message = std::string("ERROR: '") +
                                    IdOr(node->GetId(), "_Unnamed_Node_") +
                                    "' : Node type not supported by MSBN";
        return KVR_errorLog::Instance()->ReportError(kOutOfRange, message.c_str());
    }
    const KVR_rectangle& position = node->GetInfo()->GetScreenInfo().GetPosition();
    // The two numbers are the centre of the node's rectangle, not a corner; width and height are
    // not written.
    KVR_intArray xy;
    xy.Add(position.GetCenterX());
    xy.Add(position.GetCenterY());
    WriteIntListField("position", xy, 0);
    WriteNodeKind(handle);
    output_.IndentLess();
    WriteAtLineStart("}", 0);
    return kNoError;
}

// With three outcomes this gives the type line with [3] in it and then a braced list of three
// quoted names. A missing name is written as an empty string, so that the list stays as long as
// the count says.
int KVR_microsoftSpeaker::WriteDiscreteType(int handle) {
    KVR_node* node = network_->GetNode(handle);
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    const int type = definition ? definition->GetType() : kTypeNone;
    // A utility has no outcomes to list but is a supported type, so this must come before the
    // HasDiscreteForm test, which would refuse it.
    if (type == kTypeTable) return kNoError;
    if (!HasDiscreteForm(type)) return kOutOfRange;
    const KVR_idArray* ids = definition->GetOutcomesNames();
    const int count = ids ? ids->NumItems() : 0;
    WriteAtLineStart("type : discrete", 0);
    Wrapped(("[" + std::to_string(count) + "]").c_str());
    Wrapped(" = ");
    Wrapped("\n");
    WriteAtLineStart("{\n", 0);
    output_.IndentMore();
    for (int i = 0; i < count; ++i) {
        WriteAtLineStart("\"", 0);
        WriteText((*ids)[i] ? (*ids)[i] : "", 1);
        Wrapped(i + 1 < count ? "\",\n" : "\"\n");
    }
    output_.IndentLess();
    WriteAtLineStart("};\n", 0);
    return kNoError;
}

int KVR_microsoftSpeaker::WriteNodeKind(int handle) {
    const KVR_node* node = network_->GetNode(handle);
    const int type = node ? node->GetType() : kTypeNone;
    if (type == kTypeList) return WriteStringField("label", "decision", 0, 0);
    if (type == kTypeTable) return WriteStringField("label", "utility", 0, 0);
    return kNoError;
}

// Second pass. It takes each node's definition without a null test, relying on WriteNodes, which
// refuses a node without one and must have succeeded first.
int KVR_microsoftSpeaker::WriteProbabilityBlocks() {
    return vorne::ForEachWrittenNode(*network_, [this](int h) {
        KVR_nodeDefinition& definition = *network_->GetNode(h)->GetDefinition();
        Wrapped("\n");
        const int type = definition.GetType();
        if (type == kTypeList) {
            // A decision has parents to name but no numbers, so its statement ends with a
            // semicolon instead of a braced block.
            WriteAtLineStart("information ", 0);
            WriteNodeAndParents(h);
            Wrapped(";\n");
        } else if (type == kTypeTable) {
            WriteTableObject("utility ", definition);
        } else if (HasDiscreteForm(type)) {
            WriteTableObject("probability ", definition);
        } else {
            return kOutOfRange;
        }
        Wrapped("\n");
        return kNoError;
    });
}

int KVR_microsoftSpeaker::WriteTableObject(const char* word, KVR_nodeDefinition& definition) {
    KVR_node* node = definition.GetNode();
    if (!node) return kOutOfRange;
    WriteAtLineStart(word, 0);
    WriteNodeAndParents(node->GetHandle());
    Wrapped("\n");
    WriteAtLineStart("{\n", 0);
    output_.IndentMore();
    // For the causal-independence types this is the derived table.
    KVR_Dmatrix* table = nullptr;
    if (definition.GetDefinitionMatrix(&table) == kNoError && table) WriteTableRows(*table);
    output_.IndentLess();
    WriteAtLineStart("}", 0);
    return kNoError;
}

// Writes (c | a, b), or (c) for a node without parents. A parent without an identifier is left
// out, which is why the separator depends on first and not on i.
int KVR_microsoftSpeaker::WriteNodeAndParents(int handle) {
    const KVR_node* node = network_->GetNode(handle);
    Wrapped("(");
    Wrapped(IdOr(node ? node->GetId() : nullptr, "_Unnamed_Node_"));
    const KVR_intArray& parents = *network_->GetParents(handle);
    bool first = true;
    for (int i = 0; i < parents.NumItems(); ++i) {
        const KVR_node* parent = network_->GetNode(parents[i]);
        const char* id = parent ? parent->GetId() : nullptr;
        if (!id) continue;
        Wrapped(first ? " | " : ", ");
        Wrapped(id);
        first = false;
    }
    Wrapped(")");
    return kNoError;
}

// Writes one line per parent configuration. Example: a parent with 2 outcomes and a node with 3
// give 6 cells and n = 3, so start takes 0 and 3. At 3 the coordinates are (1, 0); the part ahead
// of the row's dimension, the 1, is written before the three numbers.
int KVR_microsoftSpeaker::WriteTableRows(const KVR_Dmatrix& table) {
    const int cells = table.GetNumberOfItems();
    const int row = RowDimension(table);
    // Dimensions after the row's hold one cell each, so a row's cells follow each other.
    const int n = table.GetNumberOfDimensions() > 0 ? table.GetSizeOfDimension(row) : cells;
    // A row length of 0 would keep start from moving in the loop below, which would then not end.
    if (n <= 0) return kNoError;
    KVR_intArray coordinates;
    std::string text;
    for (int start = 0; start + n <= cells; start += n) {
        WriteAtLineStart("", 0);
        // With row 0 no dimension stands ahead of the row, hence there is no configuration to
        // name.
        if (row > 0) {
            table.IndexToCoordinates(start, coordinates);
            KVR_intArray indices;
            for (int d = 0; d < row; ++d) indices.Add(coordinates[d]);
            WriteIntList(indices, 0);
            Wrapped(" : ");
        }
        for (int k = 0; k < n; ++k) {
            if (k) Wrapped(", ");
            KVR_FormatDouble(table[start + k], text);
            Wrapped(text.c_str());
        }
        Wrapped(";\n");
    }
    return kNoError;
}
