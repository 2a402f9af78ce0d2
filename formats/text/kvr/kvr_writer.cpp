// The writing side of KVR_kvrSpeaker. The order is what lets the reader take the file in one
// pass: submodels before the nodes that name them, parents before their children, outcomes
// before the numbers that depend on them.
#include <string>
#include "core/network/definition_types.h"
#include <vector>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/gates/cast.h"
#include "definitions/mau/mau.h"
#include "definitions/tables/cpt.h"
#include "definitions/tables/list.h"
#include "definitions/tables/table.h"
#include "definitions/tables/truth_table.h"
#include "formats/text/kvr/kvr_speaker.h"
#include "formats/text/number_text.h"
#include "formats/text/written_nodes.h"

using vorne::IdOr;

// Everything for the file goes out through one WriteNet call. Its status is handed to Finish, so a
// failure in any section that WriteNet passes up decides what becomes of the output as a whole.
// Without a network the answer is kOutOfRange, and nothing has been opened.
int KVR_kvrSpeaker::WriteFile(const char* path) {
    if (!network_) return kOutOfRange;
    if (int status = output_.Open(path, KVR_textFile::kWriteMode)) return status;
    // Only a network written whole replaces the file; the text file tells of failed writes.
    return output_.Finish(WriteNet());
}

// A named block: "WORD id" at the current level, "{" one level deeper, its statements two.
// WriteNamedBlockEnd writes the "}" (the caller adds the ';').
void KVR_kvrSpeaker::WriteNamedBlockStart(const char* word, const char* id) {
    // The two IndentMore calls made here are undone one by one in WriteNamedBlockEnd. A caller
    // that returned between the two would leave every later line two levels too deep, so callers
    // do their failing checks before they start the block.
    WriteAtLineStart(word, 0);
    Plain(" ");
    if (switches_.wrapBlockIds)
        Wrapped(id);
    else
        Plain(id);
    Wrapped("\n");
    output_.IndentMore();
    WriteAtLineStart("{\n", 0);
    output_.IndentMore();
}

void KVR_kvrSpeaker::WriteNamedBlockEnd() {
    // The first step back brings the brace to the level of its "{", the second returns to the
    // level of the opening word.
    output_.IndentLess();
    WriteAtLineStart("}", 0);
    output_.IndentLess();
}

// Runs the sections in file order and stops at the first that fails, leaving the closing brace
// unwritten and passing the status up. The net block indents only once, with its brace level with
// the word net, so it closes itself instead of using WriteNamedBlockEnd, which steps back twice.
int KVR_kvrSpeaker::WriteNet() {
    const KVR_header* header = network_->Header();
    WriteAtLineStart("net ", 0);
    Plain(IdOr(header ? header->GetId() : nullptr, "_Unnamed_Network_"));
    Wrapped("\n");
    WriteAtLineStart("{\n", 0);
    output_.IndentMore();
    int status = WriteNetFields();
    if (!status) status = WriteSubmodels();
    if (!status) status = WriteNodes();
    if (!status) status = WriteObservationCosts();
    if (status) return status;
    output_.IndentLess();
    WriteAtLineStart("};\n", 0);
    return kNoError;
}

// Shared by the net block, for the main submodel, and by each submodel block, so a change here
// alters both places in the format.
void KVR_kvrSpeaker::WriteSubmodelLook(const KVR_submodel& submodel) {
    WriteScreen(submodel.GetScreenInfo());
    WriteBlockStart("WINDOWPOSITION");
    WriteRectangle(submodel.GetWindowPosition());
    WriteBlockEnd();
    WriteIntField("BKCOLOR", submodel.GetBackgroundColor());
    const KVR_textBoxList& boxes = submodel.GetTextBoxes();
    // Texts and positions are parallel lists: entry i of one belongs to entry i of the other. No
    // boxes means no statement at all.
    for (int i = 0; i < boxes.GetNumberOfBoxes(); ++i)
        WriteScreenComment(boxes.GetTexts()[i], boxes.GetPositions()[i]);
}

// Both blocks are written even when they hold nothing. Nodes and the net share this code, so the
// plainDocumentation switch applies to both alike.
void KVR_kvrSpeaker::WritePropertiesAndDocumentation(const KVR_userProperties& properties,
                                                     const KVR_documentation& documentation) {
    WriteBlockStart("USER_PROPERTIES");
    WriteUserProperties(properties);
    WriteBlockEnd();
    WriteBlockStart("DOCUMENTATION");
    if (switches_.plainDocumentation)
        WritePairs(documentation);
    else
        WriteDocumentation(documentation);
    WriteBlockEnd();
}

int KVR_kvrSpeaker::WriteNetFields() {
    const KVR_submodelHandler* submodels = network_->GetSubmodelHandler();
    const KVR_submodel* main =
        submodels ? submodels->GetSubmodel(KVR_network::kMainSubmodel) : nullptr;
    // The main submodel is required because its screen, window, colour and text boxes are written
    // as fields of the net. The check comes before the first field, so a failure here adds nothing
    // to the block.
    if (!main) return kOutOfRange;
    WriteHeader(*network_->Header());
    WriteBlockStart("CREATION");
    WriteCreation(network_->GetCreation());
    WriteBlockEnd();
    WriteIntField("NUMSAMPLES", network_->GetNumSamples());
    WriteSubmodelLook(*main);
    WritePropertiesAndDocumentation(network_->GetUserProperties(), network_->GetDocumentation());
    if (!switches_.noNetShowAs) WriteIntField("SHOWAS", network_->GetShowAs());
    return kNoError;
}

int KVR_kvrSpeaker::WriteSubmodels() {
    const KVR_submodelHandler* submodels = network_->GetSubmodelHandler();
    if (!submodels) return kNoError;
    KVR_intArray all;
    submodels->GetAllSubmodels(all);
    for (int i = 0; i < all.NumItems(); ++i) {
        // The main submodel gets no block of its own: WriteNetFields has already written its look
        // among the net's fields.
        if (all[i] == KVR_network::kMainSubmodel) continue;
        Wrapped("\n");
        WriteSubmodel(all[i]);
        Wrapped(";\n");
    }
    return kNoError;
}

int KVR_kvrSpeaker::WriteSubmodel(int handle) {
    const KVR_submodelHandler* submodels = network_->GetSubmodelHandler();
    const KVR_submodel* submodel = submodels ? submodels->GetSubmodel(handle) : nullptr;
    if (!submodel) return kOutOfRange;
    WriteNamedBlockStart("submodel", IdOr(submodel->GetId(), "_Unnamed_Submodel_"));
    const int parent = submodels->GetParent(handle);
    // PARENT is written only for a submodel nested in one other than the main submodel. A missing
    // PARENT therefore stands for the top level, and a negative parent handle is written the same
    // way.
    if (parent >= 0 && parent != KVR_network::kMainSubmodel) {
        const KVR_submodel* parentSubmodel = submodels->GetSubmodel(parent);
        WriteStringField(
            "PARENT", IdOr(parentSubmodel ? parentSubmodel->GetId() : nullptr, "_Unknown_Parent_"),
            0, 0);
    }
    WriteHeader(submodel->GetHeader());
    WriteSubmodelLook(*submodel);
    WriteNamedBlockEnd();
    return kNoError;
}

int KVR_kvrSpeaker::WriteNodes() {
    return vorne::ForEachWrittenNode(*network_, [this](int h) {
        Wrapped("\n");
        if (int status = WriteNode(h)) return status;
        Wrapped(";\n");
        return kNoError;
    });
}

// Writes one node block up to its "}"; WriteNodes adds the ';'. A node lacking its info or its
// definition is refused before any text goes out.
int KVR_kvrSpeaker::WriteNode(int handle) {
    KVR_node* node = network_->GetNode(handle);
    KVR_nodeInfo* info = node ? node->GetInfo() : nullptr;
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    if (!info || !definition) return kOutOfRange;
    WriteNamedBlockStart("node", IdOr(node->GetId(), "_Unnamed_Node_"));
    WriteStringField("TYPE", definition->GetTypeName(), 0, 0);
    WriteHeader(info->GetHeader());
    WriteScreen(info->GetScreenInfo());
    if (network_->IsTarget(handle) == 1) WriteBoolField("TARGET", 1);
    // As with PARENT in a submodel block, the statement is left out for the main submodel, so its
    // absence carries meaning.
    if (node->GetSubmodel() != KVR_network::kMainSubmodel) {
        const KVR_submodelHandler* submodels = network_->GetSubmodelHandler();
        const KVR_submodel* submodel =
            submodels ? submodels->GetSubmodel(node->GetSubmodel()) : nullptr;
        WriteStringField("SUBMODEL",
                         IdOr(submodel ? submodel->GetId() : nullptr, "_Unnamed_Submodel_"), 0, 0);
    }
    WritePropertiesAndDocumentation(info->UserPropertiesOrEmpty(), info->DocumentationOrEmpty());
    // Parents go ahead of the definition because parts of it are laid out by them, such as the
    // STRENGTHS list with one run per parent.
    WriteNodeIdList("PARENTS", *network_->GetParents(handle), "UnknownParent");
    WriteBlockStart("DEFINITION");
    // The status is not passed on. A type with no written form answers kOutOfRange before writing
    // anything, which leaves the DEFINITION block empty while the rest of the node still goes out.
    WriteDefinition(*definition);
    WriteBlockEnd();
    WriteBlockStart("EXTRA_DEFINITION");
    KVR_extraDefinition* extra = node->GetExtraDefinition();
    if (extra && !switches_.emptyExtraDefinition) WriteExtraDefinition(*extra);
    WriteBlockEnd();
    WriteNamedBlockEnd();
    return kNoError;
}

int KVR_kvrSpeaker::WriteDefinition(KVR_nodeDefinition& definition) {
    // The older layout differs here for two types only; all others fall through to the switch
    // below and are written as in the current layout.
    if (switches_.olderDefinitions) {
        if (definition.GetType() == KVR_noisyMAX::kType)
            return WriteNoisyMaxStatesProbabilities(static_cast<KVR_noisyMAX&>(definition));
        if (definition.GetType() == KVR_cast::kType) return kOutOfRange;
    }
    // The casts in the cases rely on GetType naming the actual class, so a new case must pair its
    // type code with the matching class.
    switch (definition.GetType()) {
        case KVR_cpt::kType:
            return WriteNameStatesProbabilities(definition);
        case KVR_truthTable::kType:
            return WriteResultingStates(static_cast<KVR_truthTable&>(definition));
        case KVR_list::kType:
            return WriteNameChoices(definition);
        case KVR_table::kType:
            WriteDefinitionItems("UTILITIES", definition);
            return kNoError;
        case KVR_mau::kType:
            // The format keeps no expressions: a node defined by them goes out with the
            // weights, which follow its parents either way.
            WriteDefinitionItems("WEIGHTS", definition);
            return kNoError;
        case KVR_cast::kType:
            return WriteCastDefinition(definition);
        case KVR_noisyMAX::kType:
            return WriteNoisyMaxDefinition(definition);
        default:
            return kOutOfRange;
    }
}

int KVR_kvrSpeaker::WriteCastDefinition(KVR_nodeDefinition& definition) {
    const KVR_cast& cast = static_cast<const KVR_cast&>(definition);
    WriteDoubleListField("PWEIGHTS", cast.GetPositiveWeights(), 0);
    WriteDoubleListField("NWEIGHTS", cast.GetNegativeWeights(), 0);
    // The baseline is turned into text first because it goes out through the string field writer,
    // unlike the weights, which are written as number lists.
    std::string baseline;
    KVR_FormatDouble(cast.GetBaseline(), baseline);
    WriteStringField("BASELINE", baseline.c_str(), 1, 0);
    return kNoError;
}

// Writes the outcome names, then the strengths of all parents joined in one list, then the
// parameters. The list has no separators between parents, so a reader must know each parent's
// outcome count to split it.
int KVR_kvrSpeaker::WriteNoisyMaxDefinition(KVR_nodeDefinition& definition) {
    KVR_noisyMAX& noisy = static_cast<KVR_noisyMAX&>(definition);
    WriteOutcomeIds("NAMESTATES", definition);
    // Per parent, rank after rank, the outcome that holds the rank: the position of the rank
    // in the stored order, which the reader turns back into the same order.
    KVR_intArray strengths;
    for (int i = 0; i < noisy.GetNumberOfParents(); ++i) {
        const KVR_intArray* order = noisy.GetParentOutcomeStrengths(i);
        const int c = order ? order->NumItems() : 0;
        // Places start at -1, so one that no entry claims is written as -1. Entries outside 0 .. c
        // - 1 are passed over, which keeps the index within the vector.
        std::vector<int> position(static_cast<size_t>(c), -1);
        for (int r = 0; r < c; ++r) {
            const int outcome = (*order)[r];
            if (outcome >= 0 && outcome < c) position[static_cast<size_t>(outcome)] = r;
        }
        // Example: a stored order of 2, 0, 1 gives position[2] = 0, position[0] = 1 and
        // position[1] = 2, so 1, 2, 0 is written. Looking up where 0, 1 and 2 stand in that list
        // gives 2, 0, 1 again, which is the stored order.
        for (int rank : position) strengths.Add(rank);
    }
    WriteIntListField("STRENGTHS", strengths, 0);
    WriteDoubleListField("PROBABILITIES", noisy.GetParameters()->GetItems(), 1);
    return kNoError;
}

int KVR_kvrSpeaker::WriteExtraDefinition(KVR_extraDefinition& extra) {
    static const char* const kDiagnosisTypes[] = {"TARGET", "OBSERVATION", "AUXILIARY"};
    // The type code is an index into the names above, so 1 is written as OBSERVATION and their
    // order must not change. A code outside 0 .. 2 leaves the statement out.
    if (extra.troubleType >= 0 && extra.troubleType <= 2)
        WriteStringField("DIAGNOSIS_TYPE", kDiagnosisTypes[extra.troubleType], 0, 0);
    WriteBoolField("RANKED", extra.ranked);
    WriteBoolField("MANDATORY", extra.mandatory);
    WriteBoolField("SETASDEFAULT", extra.setAsDefault);
    WriteIntField("SHOWAS", extra.showAs);
    WriteIntListField("FAULT_STATES", extra.GetFaultStates(), 0);
    WriteStringListField("FAULT_NAMES", extra.GetFaultNames(), 0);
    WriteStringListField("FAULT_LABELS", extra.GetFaultLabels(), 0);
    WriteIntField("DEFAULT_STATE", extra.GetDefaultOutcome());
    // One block per outcome, empty ones included, so that reading fills the same outcomes.
    for (int i = 0; i < extra.GetNumberOfEntries(); ++i) {
        // The blocks carry no outcome number; position alone ties them to outcomes. With three
        // entries and text only for the last, two empty blocks must come first.
        WriteBlockStart("DOCUMENTATION");
        if (const KVR_documentation* documentation = extra.GetDocumentation(i))
            WriteDocumentation(*documentation);
        WriteBlockEnd();
    }
    WriteStringListField("STATECOMMENTS", extra.GetStateComments(), 0);
    WriteStringListField("STATEREPAIRINFO", extra.GetStateRepairInfos(), 0);
    WriteQuotedStringField("QUESTION", extra.question.c_str());
    return kNoError;
}

int KVR_kvrSpeaker::WriteObservationCosts() {
    WriteBlockStart("OBSERVATION_COST");
    const KVR_intArray order = *network_->GetTopologicalOrder();
    for (int i = 0; i < order.NumItems(); ++i) {
        KVR_node* node = network_->GetNode(order[i]);
        // A null node is not skipped: it goes on to WriteCostNode, whose kOutOfRange ends the
        // writing.
        if (node && !node->GetDefinition()) continue;  // left out of the nodes as well
        Wrapped("\n");
        if (int status = WriteCostNode(order[i])) return status;
        Wrapped(";\n");
    }
    return WriteBlockEnd();
}

// Uses the same "node" word and id fallback as WriteNode, but inside OBSERVATION_COST, where the
// block holds only what WriteCostBody writes. The caller adds the ';'.
int KVR_kvrSpeaker::WriteCostNode(int handle) {
    KVR_node* node = network_->GetNode(handle);
    if (!node) return kOutOfRange;
    WriteNamedBlockStart("node", IdOr(node->GetId(), "_Unnamed_Node_"));
    WriteCostBody(handle);
    WriteNamedBlockEnd();
    return kNoError;
}
