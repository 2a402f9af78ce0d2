// The writing side of KVR_neticaSpeaker: the bnet block with the network's texts, then one
// node block per node in topological order, each with its kind, parents, states, table, user
// fields and centre. Tables are lists nested over the parents. A truth table is written as
// Netica's deterministic function (an outcome name per parent configuration), and the nodes
// whose table is derived (noisy-MAX, noisy-adder, the gates) as chance nodes with that table,
// so that every discrete node reads back with its outcomes and numbers.
#include <string>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/creation.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/user_properties.h"
#include "core/tables/dmatrix.h"
#include "definitions/tables/truth_table.h"
#include "formats/text/list_forms.h"
#include "formats/text/netica/netica_speaker.h"
#include "formats/text/written_nodes.h"

using vorne::IdOr;

namespace {

constexpr int kIndentWidth = 4;

}  // namespace

// The name carries the whole text before the brace, block word and block name together, as in
// "visual V1" or "user U1".
int KVR_neticaSpeaker::WriteBlockStart(const char* name) {
    return vorne::WriteBraceBlockStart(*this, name);
}

int KVR_neticaSpeaker::WriteFile(const char* path) {
    if (!network_) return kOutOfRange;
    // Checked before Open, so a refused network leaves whatever is at path as it was.
    if (!vorne::IsFreeOfMauNodes(*network_))
        return KVR_errorLog::Instance()->ReportError(
            kOutOfRange, "ERROR: This Network cannot be saved in Netica format");
    if (int status = output_.Open(path, KVR_textFile::kWriteMode)) return status;
    output_.SetIndentWidth(kIndentWidth);
    // WriteBnet is the argument, so the whole block is written before Finish runs, and Finish
    // receives its status.
    return output_.Finish(WriteBnet());
}

int KVR_neticaSpeaker::WriteBnet() {
    // The leading slashes make this marker line a comment in the file, so bnet is still the first
    // word, which ReadFile needs.
    WriteAtLineStart("// ~->[DNET-1]->~\n\n", 0);
    if (int status = WriteAtLineStart("bnet ", 0)) return status;
    const KVR_header* header = network_->Header();
    Wrapped(IdOr(header ? header->GetId() : nullptr, "_Unnamed_Network_"));
    Wrapped(" {\n");
    output_.IndentMore();
    WriteNetFields();
    if (int status = WriteNodes()) return status;
    output_.IndentLess();
    WriteAtLineStart("};\n", 0);
    return kNoError;
}

// Without a header, title and comment are passed on as null; the author comes from the creation
// record and does not depend on the header.
int KVR_neticaSpeaker::WriteNetFields() {
    const KVR_header* header = network_->Header();
    WriteStringField("title", header ? header->GetName() : nullptr, 1, 1);
    WriteStringField("comment", header ? header->GetComment() : nullptr, 1, 1);
    WriteStringField("author", network_->GetCreation().GetCreator(), 1, 1);
    WriteBlockStart("visual V1");
    WriteBlockEnd();
    return kNoError;
}

// WriteNode ends at its closing brace; the semicolon that completes the statement and the blank
// line before each node are added here. A failing node returns its status before the semicolon.
int KVR_neticaSpeaker::WriteNodes() {
    return vorne::ForEachWrittenNode(*network_, [this](int h) {
        Wrapped("\n");
        if (int status = WriteNode(h)) return status;
        Wrapped(";\n");
        return kNoError;
    });
}

// Turns the type's bits into the kind, discrete and chance lines. The decision bit wins over the
// others, and nature is tested before utility. A type with none of the four bits is reported, gets
// no kind line, and the block carries on.
int KVR_neticaSpeaker::WriteNodeKind(int type) {
    // For example, 18 (16 + 2) gives NATURE, discrete and CHANCE; 20 (16 + 4) gives NATURE,
    // discrete and DETERMIN; 8 alone gives UTILITY, not discrete and without a chance line.
    const bool nature = !(type & kDecisionBit) && (type & (kChanceBit | kDeterministicBit));
    if (type & kDecisionBit)
        WriteStringField("kind", "DECISION", 0, 0);
    else if (nature)
        WriteStringField("kind", "NATURE", 0, 0);
    else if (type & kUtilityBit)
        WriteStringField("kind", "UTILITY", 0, 0);
    else
        KVR_errorLog::Instance()->ReportError(kOutOfRange, "ERROR: Unsupported node type");
    WriteBoolField("discrete", (type & kDiscreteBit) != 0);
    if (nature) WriteStringField("chance", (type & kChanceBit) ? "CHANCE" : "DETERMIN", 0, 0);
    return kNoError;
}

int KVR_neticaSpeaker::WriteNode(int handle) {
    KVR_node* node = network_->GetNode(handle);
    WriteAtLineStart("node ", 0);
    Wrapped(IdOr(node->GetId(), "_Unnamed_Node_"));
    Wrapped(" {\n");
    output_.IndentMore();
    KVR_nodeDefinition& definition = *node->GetDefinition();
    WriteNodeKind(definition.GetType());
    const KVR_header* header = node->Header();
    WriteStringField("title", header ? header->GetName() : nullptr, 1, 1);
    WriteStringField("comment", header ? header->GetComment() : nullptr, 1, 1);
    KVR_stringArray parents;
    // The names keep the order of this array. The table written later is nested over the parents,
    // so reordering the names alone would change which parent a nesting level belongs to.
    const KVR_intArray& handles = *network_->GetParents(handle);
    for (int i = 0; i < handles.NumItems(); ++i) {
        const KVR_node* parent = network_->GetNode(handles[i]);
        // A handle without a node still adds a name, so the list stays as long as the array of
        // handles.
        parents.Add(IdOr(parent ? parent->GetId() : nullptr, "UnknownParent"));
    }
    WriteIdentifierListField("parents", parents, 0);
    WriteDefinition(definition);
    WriteBlockStart("user U1");
    // Each user property becomes one string field of the user block, with the property's name as
    // the field name.
    const KVR_userProperties& properties = node->GetInfo()->GetUserProperties();
    for (int i = 0; i < properties.GetNumberOfProperties(); ++i)
        WriteQuotedLine(properties.GetPropertyName(i), properties.GetPropertyValue(i));
    WriteBlockEnd();
    WriteBlockStart("visual V1");
    // Only the centre of the rectangle is written, as the two-number list x, y; its width and
    // height are not kept in the file.
    const KVR_rectangle& r = node->GetInfo()->GetScreenInfo().GetPosition();
    KVR_intArray center;
    center.Add(r.GetCenterX());
    center.Add(r.GetCenterY());
    WriteIntListField("center", center, 0);
    WriteBlockEnd();
    output_.IndentLess();
    WriteAtLineStart("}", 0);
    output_.IndentLess();
    return kNoError;
}

int KVR_neticaSpeaker::WriteQuotedLine(const char* name, const char* value) {
    // Escaped, so that a value holding a quote or a line end reads back.
    return WriteStringField(name, value ? value : "", 1, 1);
}

// A definition without outcome names gets no states line, and that counts as success.
int KVR_neticaSpeaker::WriteStatesLine(KVR_nodeDefinition& definition) {
    const KVR_idArray* ids = definition.GetOutcomesNames();
    if (!ids) return kNoError;
    return WriteIdentifierListField("states", *ids, 0);
}

// The exact types are compared before the discrete bit is tested; otherwise one of them that
// carries that bit would be written by WriteCpt as probs. A remaining type without the bit gets
// neither states nor a table.
int KVR_neticaSpeaker::WriteDefinition(KVR_nodeDefinition& definition) {
    const int type = definition.GetType();
    if (type == kTypeTable) return WriteUtilityTable(definition);
    if (type == kTypeList) return WriteStatesLine(definition);
    if (type == kTypeTruthTable) return WriteTruthTable(definition);
    // The CPT, and the nodes whose table is derived: their derived CPT.
    if (type & kDiscreteBit) return WriteCpt(definition);
    return kNoError;
}

int KVR_neticaSpeaker::WriteCpt(KVR_nodeDefinition& definition) {
    WriteStatesLine(definition);
    KVR_Dmatrix* table = nullptr;
    // With no matrix to be had, the node keeps the states line already written and the file goes
    // on without probs.
    if (definition.GetDefinitionMatrix(&table) != kNoError || !table) return kNoError;
    return WriteTable("probs = ", *table, 1);
}

int KVR_neticaSpeaker::WriteUtilityTable(KVR_nodeDefinition& definition) {
    KVR_Dmatrix* table = nullptr;
    if (definition.GetDefinitionMatrix(&table) != kNoError || !table) return kNoError;
    return WriteTable("functable = ", *table, 2);
}

// The name must bring its own equals sign, as "probs = " does. The nested lists start on a new
// line, so the indent is written by hand before them, and the closing semicolon is added after
// them.
int KVR_neticaSpeaker::WriteTable(const char* name, const KVR_Dmatrix& table, int skip) {
    WriteAtLineStart(name, 0);
    Wrapped("\n");
    output_.IndentMore();
    output_.WriteIndent();
    vorne::WriteNestedTable(*this, table, skip, ",\n");
    Wrapped(";\n");
    output_.IndentLess();
    return kNoError;
}

// Writes outcome names where other tables hold numbers. The cast relies on WriteDefinition calling
// this for kTypeTruthTable only. If the resulting states or the matrix cannot be had, only the
// states line is written.
int KVR_neticaSpeaker::WriteTruthTable(KVR_nodeDefinition& definition) {
    WriteStatesLine(definition);
    KVR_stringArray results;
    KVR_Dmatrix* table = nullptr;
    if (static_cast<KVR_truthTable&>(definition).GetResultingStates(results) != kNoError ||
        definition.GetDefinitionMatrix(&table) != kNoError || !table)
        return kNoError;
    // One outcome per parent configuration, nested over the parents like a table.
    KVR_intArray sizes;
    // The matrix serves only for its sizes. Its last dimension, the node's own outcomes, is left
    // out: with parents of 2 and 3 states and a node of 2 outcomes, 2 x 3 x 2 gives sizes 2 and 3,
    // so six names.
    for (int d = 0; d + 1 < table->GetNumberOfDimensions(); ++d)
        sizes.Add(table->GetSizeOfDimension(d));
    // A node without parents has a single configuration; size 1 gives it a list with one name.
    if (sizes.NumItems() == 0) sizes.Add(1);
    WriteAtLineStart("functable = ", 0);
    Wrapped("\n");
    output_.IndentMore();
    output_.WriteIndent();
    vorne::WriteNestedLists(*this, sizes, ",\n", [&](int first, int count) {
        KVR_stringArray run;
        // The index is not checked, so results must hold a name for each configuration that sizes
        // spans, in the order the lists are nested.
        for (int i = 0; i < count; ++i) run.Add(results[first + i]);
        WriteIdentifierList(run, 0);
    });
    Wrapped(";\n");
    output_.IndentLess();
    return kNoError;
}
