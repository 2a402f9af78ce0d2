// The reading of a node's DEFINITION and EXTRA_DEFINITION blocks and of its observation costs
// by KVR_kvrSpeaker. Each statement hands its names or numbers to one operation of the node's
// current definition, which checks them against its own table; a refusal is logged with the
// code's own text.
#include <algorithm>
#include <string>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/records/documentation.h"
#include "core/tables/dmatrix.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/gates/cast.h"
#include "formats/text/kvr/kvr_speaker.h"
#include "formats/text/number_text.h"
#include "formats/text/statement_reader.h"

using Lex = KVR_lexicalAnalizer;
using vorne::KeywordMatch;

namespace {

using DefinitionTable = vorne::StatementTable<KVR_kvrSpeaker, KVR_nodeDefinition&>;
using ExtraTable = vorne::StatementTable<KVR_kvrSpeaker, KVR_extraDefinition&, int>;

constexpr int kMaxNodeShowAs = 4;

}  // namespace

int KVR_kvrSpeaker::StrengthRanks(const KVR_intArray& list, int start, int count,
                                  KVR_intArray& ranks) {
    ranks.CleanUp();
    if (start < 0 || count < 0) return kSyntaxError;
    const long long end = static_cast<long long>(start) + count;
    for (int j = 0; j < count; ++j) {
        // The rank is the distance from start to the first place that names outcome j; a
        // place beyond this parent's part gives a rank of count or more, which no
        // permutation holds, so the search stops at the part's end.
        int rank = -1;
        for (long long p = start; p < end && p < list.NumItems(); ++p) {
            if (list[static_cast<int>(p)] == j) {
                rank = static_cast<int>(p - start);
                break;
            }
        }
        if (rank < 0) return kSyntaxError;
        ranks.Add(rank);
    }
    // count ranks below count that are pairwise distinct (each found at its own place) form
    // a permutation; distinct places are certain, since a place holds one index.
    return kNoError;
}

int KVR_kvrSpeaker::ReverseColumns(const KVR_doubleArray& numbers, int rows, int columns,
                                   KVR_doubleArray& out) {
    out.CleanUp();
    if (rows < 0 || columns < 0 ||
        static_cast<long long>(rows) * columns != static_cast<long long>(numbers.NumItems()))
        return kOutOfRange;
    for (int r = 0; r < rows; ++r)
        for (int c = columns - 1; c >= 0; --c)
            if (int status = out.Add(numbers[r * columns + c])) return status;
    return kNoError;
}

int KVR_kvrSpeaker::ReadDefinitionBlock(int handle) {
    KVR_node* node = network_->GetNode(handle);
    if (!node->GetDefinition()) return ReadBlockWithoutDefinition("DEFINITION");
    if (int status = ReadBlockStart("DEFINITION")) return status;
    return ReadStatements([this, handle] { return ReadDefinition(handle); });
}

// Before TYPE there is nothing to fill: the block is refused and passed over whole. After a
// TYPE word the reader has no class for, the node is dropped once the file is read, and the
// blocks the writer gives such a type (an empty DEFINITION, an EXTRA_DEFINITION) go without a
// message, as the type word did.
int KVR_kvrSpeaker::ReadBlockWithoutDefinition(const char* key) {
    if (!NextIsKey(key)) return kNotThisKeyword;
    if (typeRead_) return SkipStatement();
    return ReportError(kWrongNodeType, nullptr);
}

int KVR_kvrSpeaker::ReadDefinition(int handle) {
    static const DefinitionTable::Row kRows[] = {
        {"NAMESTATES", &KVR_kvrSpeaker::ReadOutcomeNames},
        {"PROBABILITIES", &KVR_kvrSpeaker::ReadProbabilities},
        {"RESULTINGSTATES", &KVR_kvrSpeaker::ReadResultingStates},
        {"NAMECHOICES", &KVR_kvrSpeaker::ReadOutcomeNames},
        {"UTILITIES", &KVR_kvrSpeaker::ReadDefinitionNumbers},
        {"WEIGHTS", &KVR_kvrSpeaker::ReadDefinitionNumbers},
        {"PWEIGHTS", &KVR_kvrSpeaker::ReadCastField},
        {"NWEIGHTS", &KVR_kvrSpeaker::ReadCastField},
        {"BASELINE", &KVR_kvrSpeaker::ReadCastField},
        {"STRENGTHS", &KVR_kvrSpeaker::ReadStrengths}};
    static const DefinitionTable kTable(kRows, KeywordMatch::kAnyCase,
                                        "Unknown Definition Statement",
                                        "Unknown Definition Statement");
    KVR_node* node = network_->GetNode(handle);
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    if (!definition) return kWrongNodeType;
    return kTable.ReadStatement(*this, *definition);
}

// NAMESTATES of a chance or deterministic node, NAMECHOICES of a decision.
int KVR_kvrSpeaker::ReadOutcomeNames(KVR_nodeDefinition& definition) {
    KVR_stringArray names;
    int status = kNotThisKeyword;
    for (const char* key : {"NAMESTATES", "NAMECHOICES"})
        if ((status = ReadIdentifierListField(key, names)) != kNotThisKeyword) break;
    return status ? status : ReportError(definition.SetNumberOfOutcomes(names), nullptr);
}

int KVR_kvrSpeaker::ReadResultingStates(KVR_nodeDefinition& definition) {
    KVR_stringArray names;
    if (int status = ReadIdentifierListField("RESULTINGSTATES", names)) return status;
    return ReportError(definition.SetDefinitionStrings(names), nullptr);
}

// UTILITIES of a utility node, WEIGHTS of a MAU node: the definition's numbers either way.
int KVR_kvrSpeaker::ReadDefinitionNumbers(KVR_nodeDefinition& definition) {
    KVR_doubleArray numbers;
    int status = kNotThisKeyword;
    for (const char* key : {"UTILITIES", "WEIGHTS"})
        if ((status = ReadDoubleListField(key, numbers)) != kNotThisKeyword) break;
    return status ? status : ReportError(definition.SetDefinitionItems(numbers), nullptr);
}

int KVR_kvrSpeaker::ReadProbabilities(KVR_nodeDefinition& definition) {
    KVR_doubleArray numbers;
    if (int status = ReadDoubleListField("PROBABILITIES", numbers)) return status;
    if (definition.GetType() == KVR_noisyMAX::kType) {
        KVR_noisyMAX& noisy = static_cast<KVR_noisyMAX&>(definition);
        if (noisyOr_) return ReportError(noisy.SetNetParameters(numbers), nullptr);
        if (noisyAnd_) return ReadNoisyAnd(noisy, numbers);
    }
    return ReportError(definition.SetDefinitionItems(numbers), nullptr);
}

// Noisy-AND numbers are noisy-OR numbers seen from the other end: the node's outcomes and
// every parent's strength order are turned around, and so are the numbers' columns.
int KVR_kvrSpeaker::ReadNoisyAnd(KVR_noisyMAX& noisy, const KVR_doubleArray& numbers) {
    const int n = noisy.GetNumberOfOutcomes();
    const int parents = noisy.GetNumberOfParents();
    const int rows = noisy.GetParameters()->GetSizeOfDimension(0);
    KVR_doubleArray reversed;
    // A count SetNetParameters would refuse is refused before anything is turned around.
    if (n < 1 || rows < parents || ReverseColumns(numbers, rows - parents, n, reversed))
        return ReportError(kOutOfRange, nullptr);
    KVR_intArray order;
    for (int k = n - 1; k >= 0; --k) order.Add(k);
    if (int status = noisy.ChangeOrderOfOutcomes(order)) return ReportError(status, nullptr);
    for (int i = 0; i < parents; ++i) {
        const KVR_intArray* strengths = noisy.GetParentOutcomeStrengths(i);
        const int c = strengths ? strengths->NumItems() : 0;
        if (c < 1) continue;
        KVR_intArray lastFirst;
        lastFirst.Add(c - 1);
        for (int k = 0; k < c - 1; ++k) lastFirst.Add(k);
        if (int status = noisy.ChangeParentOutcomeStrengths(i, lastFirst))
            return ReportError(status, nullptr);
    }
    return ReportError(noisy.SetNetParameters(reversed), nullptr);
}

int KVR_kvrSpeaker::ReadCastField(KVR_nodeDefinition& definition) {
    KVR_cast* cast =
        definition.GetType() == KVR_cast::kType ? static_cast<KVR_cast*>(&definition) : nullptr;
    KVR_doubleArray weights;
    int status = ReadDoubleListField("PWEIGHTS", weights);
    if (status != kNotThisKeyword) {
        if (status) return status;
        return ReportError(cast ? cast->SetPositiveWeights(weights) : kWrongNodeType, nullptr);
    }
    if ((status = ReadDoubleListField("NWEIGHTS", weights)) != kNotThisKeyword) {
        if (status) return status;
        return ReportError(cast ? cast->SetNegativeWeights(weights) : kWrongNodeType, nullptr);
    }
    if ((status = ReadFieldName("BASELINE", Lex::kString)) != kNotThisKeyword) {
        if (status) return status;
        double baseline = 0.0;
        const int parsed = KVR_ParseDouble(TokenText().c_str(), baseline);
        // A text that holds no number still sets the baseline, to the 0.0 it converts to;
        // the failed conversion is what gets reported.
        const int set = cast ? cast->SetBaseline(baseline) : kWrongNodeType;
        return ReportError(parsed ? parsed : set, nullptr);
    }
    return kNotThisKeyword;
}

int KVR_kvrSpeaker::ReadStrengths(KVR_nodeDefinition& definition) {
    KVR_intArray list;
    if (int status = ReadIntListField("STRENGTHS", list)) return status;
    if (definition.GetType() != KVR_noisyMAX::kType) return ReportError(kWrongNodeType, nullptr);
    KVR_noisyMAX& noisy = static_cast<KVR_noisyMAX&>(definition);
    int start = 0;
    for (int i = 0; i < noisy.GetNumberOfParents(); ++i) {
        const KVR_intArray* strengths = noisy.GetParentOutcomeStrengths(i);
        const int count = strengths ? strengths->NumItems() : 0;
        KVR_intArray ranks;
        if (StrengthRanks(list, start, count, ranks)) {
            message_ = "ERROR: NoisyMAX strengths are inconsistent for parent " + std::to_string(i);
            return ReportError(kSyntaxError, message_.c_str());
        }
        if (int status = noisy.SetParentOutcomeStrengths(i, ranks))
            return ReportError(status, nullptr);
        start += count;
    }
    return kNoError;
}

int KVR_kvrSpeaker::ReadExtraDefinitionBlock(int handle) {
    KVR_node* node = network_->GetNode(handle);
    if (!node->GetExtraDefinition()) return ReadBlockWithoutDefinition("EXTRA_DEFINITION");
    if (int status = ReadBlockStart("EXTRA_DEFINITION")) return status;
    return ReadStatements([this, handle] { return ReadExtraDefinition(handle); });
}

int KVR_kvrSpeaker::ReadExtraDefinition(int handle) {
    static const ExtraTable::Row kRows[] = {
        {"DIAGNOSIS_TYPE", &KVR_kvrSpeaker::ReadDiagnosisType},
        {"RANKED", &KVR_kvrSpeaker::ReadExtraFlag},
        {"MANDATORY", &KVR_kvrSpeaker::ReadExtraFlag},
        {"SETASDEFAULT", &KVR_kvrSpeaker::ReadExtraFlag},
        {"SHOWAS", &KVR_kvrSpeaker::ReadExtraShowAs},
        {"FAULT_STATES", &KVR_kvrSpeaker::ReadFaultStates},
        {"FAULT_NAMES", &KVR_kvrSpeaker::ReadFaultTexts},
        {"FAULT_LABELS", &KVR_kvrSpeaker::ReadFaultTexts},
        {"DEFAULT_STATE", &KVR_kvrSpeaker::ReadDefaultState},
        {"DOCUMENTATION", &KVR_kvrSpeaker::ReadOutcomeDocumentation},
        {"STATECOMMENTS", &KVR_kvrSpeaker::ReadOutcomeTexts},
        {"STATEREPAIRINFO", &KVR_kvrSpeaker::ReadOutcomeTexts},
        {"QUESTION", &KVR_kvrSpeaker::ReadQuestion}};
    static const ExtraTable kTable(kRows, KeywordMatch::kAnyCase, "Unknown Definition Statement",
                                   "Unknown Definition Statement");
    KVR_node* node = network_->GetNode(handle);
    KVR_extraDefinition* extra = node ? node->GetExtraDefinition() : nullptr;
    if (!extra) return kWrongNodeType;
    KVR_nodeDefinition* definition = node->GetDefinition();
    const int outcomes = definition ? std::max(definition->GetNumberOfOutcomes(), 0) : 0;
    return kTable.ReadStatement(*this, *extra, outcomes);
}

int KVR_kvrSpeaker::ReadDiagnosisType(KVR_extraDefinition& extra, int /*outcomes*/) {
    if (int status = ReadFieldName("DIAGNOSIS_TYPE", Lex::kIdentifier)) return status;
    if (TokenIs("TARGET"))
        extra.troubleType = KVR_extraDefinition::kTarget;
    else if (TokenIs("OBSERVATION"))
        extra.troubleType = KVR_extraDefinition::kObservation;
    else
        extra.troubleType = KVR_extraDefinition::kAuxiliary;
    return kNoError;
}

int KVR_kvrSpeaker::ReadExtraFlag(KVR_extraDefinition& extra, int /*outcomes*/) {
    struct Flag {
        const char* key;
        unsigned char KVR_extraDefinition::*member;
    };
    static const Flag kFlags[] = {{"RANKED", &KVR_extraDefinition::ranked},
                                  {"MANDATORY", &KVR_extraDefinition::mandatory},
                                  {"SETASDEFAULT", &KVR_extraDefinition::setAsDefault}};
    for (const Flag& flag : kFlags) {
        int value = 0;
        const int status = ReadBoolField(flag.key, value);
        if (status != kNotThisKeyword) {
            if (!status) extra.*flag.member = value ? 1 : 0;
            return status;
        }
    }
    return kNotThisKeyword;
}

int KVR_kvrSpeaker::ReadExtraShowAs(KVR_extraDefinition& extra, int /*outcomes*/) {
    int value = 0;
    const int status = ReadIntField("SHOWAS", value);
    if (!status && value >= 0 && value <= kMaxNodeShowAs) extra.showAs = value;
    return status;
}

int KVR_kvrSpeaker::ReadFaultStates(KVR_extraDefinition& extra, int /*outcomes*/) {
    KVR_intArray flags;
    if (int status = ReadIntListField("FAULT_STATES", flags)) return status;
    return ReportError(extra.SetFaultStates(flags), nullptr);
}

int KVR_kvrSpeaker::ReadFaultTexts(KVR_extraDefinition& extra, int /*outcomes*/) {
    KVR_stringArray texts;
    int status = ReadStringListField("FAULT_NAMES", texts);
    if (status != kNotThisKeyword) {
        // The list read replaces the whole list, also ahead of a syntax error: outcomes
        // beyond it lose their names. One name per outcome: a list of another length never
        // changes how many entries the extra definition has.
        for (int i = 0; i < extra.GetNumberOfEntries(); ++i)
            extra.SetFaultName(i, i < texts.NumItems() ? texts[i] : "");
        return status;
    }
    if ((status = ReadStringListField("FAULT_LABELS", texts))) return status;
    for (int i = 0; i < texts.NumItems() && i < extra.GetNumberOfEntries(); ++i)
        extra.SetFaultLabel(i, texts[i]);
    return kNoError;
}

int KVR_kvrSpeaker::ReadDefaultState(KVR_extraDefinition& extra, int outcomes) {
    int value = 0;
    const int status = ReadIntField("DEFAULT_STATE", value);
    if (status || outcomes < 1) return status;
    return ReportError(extra.SetDefaultOutcome(value), nullptr);
}

int KVR_kvrSpeaker::ReadOutcomeDocumentation(KVR_extraDefinition& extra, int outcomes) {
    // One block per outcome, in outcome order; one too many is passed over in silence.
    KVR_documentation* documentation =
        outcomeDocumentIndex_ < outcomes ? extra.GetDocumentation(outcomeDocumentIndex_) : nullptr;
    if (!documentation) return kOutOfRange;
    ++outcomeDocumentIndex_;
    return ReadDocumentation(*documentation);
}

int KVR_kvrSpeaker::ReadOutcomeTexts(KVR_extraDefinition& extra, int outcomes) {
    struct TextList {
        const char* key;
        const char* wrongCount;
        int (KVR_extraDefinition::*set)(int, const char*);
    };
    static const TextList kTextLists[] = {
        {"STATECOMMENTS", "Wrong number of state comments", &KVR_extraDefinition::SetStateComment},
        {"STATEREPAIRINFO", "Wrong number of repair comments",
         &KVR_extraDefinition::SetStateRepairInfo}};
    for (const TextList& list : kTextLists) {
        KVR_stringArray items;
        int status = ReadStringListField(list.key, items);
        if (status == kNotThisKeyword) continue;
        if (status || outcomes < 1) return status;
        if (items.NumItems() != outcomes) return ReportError(kOutOfRange, list.wrongCount);
        for (int i = 0; i < outcomes; ++i)
            if ((status = (extra.*list.set)(i, items[i]))) return ReportError(status, nullptr);
        return kNoError;
    }
    return kNotThisKeyword;
}

int KVR_kvrSpeaker::ReadQuestion(KVR_extraDefinition& extra, int /*outcomes*/) {
    const int status = ReadFieldName("QUESTION", Lex::kString);
    if (!status) extra.question = TokenText();
    return status;
}

int KVR_kvrSpeaker::ReadCosts(int handle) {
    KVR_doubleArray costs;
    if (int status = ReadDoubleListField("COSTS", costs)) return status;
    KVR_node* node = network_->GetNode(handle);
    KVR_nodeCost* cost = node ? node->GetCost() : nullptr;
    if (!cost) return kWrongNodeType;
    // As far as both reach: surplus numbers are dropped, missing ones leave their cells.
    KVR_doubleArray cells(cost->GetCosts().GetItems());
    for (int i = 0; i < costs.NumItems() && i < cells.GetSize(); ++i) cells[i] = costs[i];
    return ReportError(cost->SetCosts(cells), nullptr);
}
