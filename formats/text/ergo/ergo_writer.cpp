// The writing side of KVR_ergoSpeaker. Every part lists the nodes in the network's
// topological order, and a node's number is its place in that order counted from 1, so that
// parents come before their children and the reader numbers them the same way.
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/node_info.h"
#include "core/tables/dmatrix.h"
#include "formats/text/ergo/ergo_speaker.h"
#include "formats/text/number_text.h"

namespace {

// Stands in for a missing node id or outcome label. The reader knows both by position alone, so a
// word left out would shift every later one by a place.
const char* const kUnnamed = "_Unnamed_Node_";

}  // namespace

// Both refusals come before Open, so an unsuitable network leaves a file already at that path
// untouched. Finish receives the status that WriteAll collected and gives the final answer.
int KVR_ergoSpeaker::WriteFile(const char* path) {
    if (!network_) return kOutOfRange;
    if (!CanWrite())
        return KVR_errorLog::Instance()->ReportError(
            kOutOfRange, "ERROR: This Network cannot be saved in Ergo format");
    if (int status = output_.Open(path, KVR_textFile::kWriteMode)) return status;
    return output_.Finish(WriteAll());
}

// Only tables can be written; a node without a definition has none.
int KVR_ergoSpeaker::CanWrite() {
    // A negative handle ends the walk. A network with no nodes passes, and WriteAll then writes
    // the count 0 followed by empty sections.
    for (int h = network_->GetFirstNode(); h >= 0; h = network_->GetNextNode(h)) {
        const int type = network_->GetNode(h)->GetType();
        if (type != kTypeCpt && type != kTypeTruthTable) return 0;
    }
    return 1;
}

int KVR_ergoSpeaker::WriteAll() {
    // One order serves all the sections. It must not change between them, because the numbers used
    // in WriteParents and the position of each table, name and centre all refer to it.
    const KVR_intArray order(*network_->GetTopologicalOrder());
    std::string text;
    KVR_FormatInt(order.NumItems(), text);
    Wrapped((text + "\n\n").c_str());
    WriteStateCounts(order);
    WriteParents(order);
    WriteProbabilities(order);
    WriteNames(order);
    WriteLabels(order);
    WriteCenters(order);
    // The section writers return nothing, so a failed write shows up only in the output's own
    // status, asked for once here.
    return output_.GetStatus();
}

// On one line however many nodes there are, as far as a line can go.
void KVR_ergoSpeaker::WriteStateCounts(const KVR_intArray& order) {
    SetLineWidth(KVR_textFile::kMaxWidth);
    std::string text;
    for (int i = 0; i < order.NumItems(); ++i) {
        KVR_FormatInt(network_->GetNode(order[i])->GetDefinition()->GetNumberOfOutcomes(), text);
        Wrapped((text + "\t").c_str());
    }
    Wrapped("\n\n");
    // The width stays in force for the parts that follow, so the narrow one has to be set again
    // before the parents are written.
    SetLineWidth(70);
}

// Each node gets a line with its parent count and then the parents' numbers. For the order A, B, C
// with A and B as the parents of C, the lines are "0", "0" and "2 1 2", separated by tabs.
void KVR_ergoSpeaker::WriteParents(const KVR_intArray& order) {
    // Node number by handle.
    std::vector<int> number(static_cast<size_t>(network_->GetCapacity()), 0);
    // Handles may have gaps and need not follow the order, so the table is sized by the network's
    // capacity and indexed by handle. The place i = 0 becomes number 1.
    for (int i = 0; i < order.NumItems(); ++i) number[static_cast<size_t>(order[i])] = i + 1;
    std::string text;
    for (int i = 0; i < order.NumItems(); ++i) {
        const KVR_intArray& parents = *network_->GetParents(order[i]);
        KVR_FormatInt(parents.NumItems(), text);
        Wrapped(text.c_str());
        for (int j = 0; j < parents.NumItems(); ++j) {
            KVR_FormatInt(number[static_cast<size_t>(parents[j])], text);
            Wrapped(("\t" + text).c_str());
        }
        Wrapped("\n");
    }
    Wrapped("\n\n");
}

// The slash that begins this line is what tells the reader's ReadWord that the previous section
// has ended.
void KVR_ergoSpeaker::WriteSectionHeader(const char* name) {
    Wrapped((std::string("/*\t") + name + "\t*/\n").c_str());
}

void KVR_ergoSpeaker::WriteProbabilities(const KVR_intArray& order) {
    Wrapped("\n");
    WriteSectionHeader("Probabilities");
    std::string text;
    for (int i = 0; i < order.NumItems(); ++i) {
        // The size goes on a line of its own before the numbers, which follow in the order the
        // matrix stores them, separated by tabs.
        KVR_nodeDefinition* definition = network_->GetNode(order[i])->GetDefinition();
        KVR_FormatInt(definition->GetSize(), text);
        Wrapped((text + "\n").c_str());
        KVR_Dmatrix* table = nullptr;
        if (definition->GetDefinitionMatrix(&table) == kNoError && table) {
            const KVR_doubleArray& items = table->GetItems();
            for (int k = 0; k < items.GetSize(); ++k) {
                KVR_FormatDouble(items[k], text);
                WrappedWhole(text + "\t");
            }
        }
        Wrapped("\n\n");
    }
    Wrapped("\n\n");
}

void KVR_ergoSpeaker::WriteNames(const KVR_intArray& order) {
    WriteSectionHeader("Names");
    for (int i = 0; i < order.NumItems(); ++i) {
        const char* id = network_->GetNode(order[i])->GetId();
        Wrapped((std::string(id ? id : kUnnamed) + "\t").c_str());
    }
    Wrapped("\n\n");
}

void KVR_ergoSpeaker::WriteLabels(const KVR_intArray& order) {
    Wrapped("\n");
    WriteSectionHeader("Labels");
    for (int i = 0; i < order.NumItems(); ++i) {
        KVR_nodeDefinition* definition = network_->GetNode(order[i])->GetDefinition();
        const KVR_idArray* outcomes = definition->GetOutcomesNames();
        // A definition without outcome names still gets its line end, with no labels on it.
        for (int j = 0; outcomes && j < outcomes->NumItems(); ++j) {
            const char* id = (*outcomes)[j];
            Wrapped((std::string(id ? id : kUnnamed) + "\t").c_str());
        }
        Wrapped("\n");
    }
    Wrapped("\n\n");
}

void KVR_ergoSpeaker::WriteCenters(const KVR_intArray& order) {
    Wrapped("\n");
    WriteSectionHeader("Centers");
    std::string x;
    std::string y;
    for (int i = 0; i < order.NumItems(); ++i) {
        const KVR_rectangle& position =
            network_->GetNode(order[i])->GetInfo()->GetScreenInfo().GetPosition();
        // x comes before y, and y goes out as it is stored, with no turning of the axis as in the
        // Hugin format.
        KVR_FormatInt(position.GetCenterX(), x);
        KVR_FormatInt(position.GetCenterY(), y);
        Wrapped((x + "\t" + y + "\n").c_str());
    }
}
