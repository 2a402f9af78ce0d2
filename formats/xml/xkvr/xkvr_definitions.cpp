// The loader's definition handlers: what the type-specific children of a node element collect,
// and the apply steps that hand it to the definition when the element ends. The temporal
// definitions use the same collections and apply steps.
#include <algorithm>

#include "core/base/array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "definitions/ci/noisy_adder.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/gates/cast.h"
#include "definitions/gates/demorgan.h"
#include "definitions/mau/mau.h"
#include "definitions/tables/cpt.h"
#include "definitions/tables/table.h"
#include "definitions/tables/truth_table.h"
#include "expressions/expression.h"
#include "expressions/parser.h"
#include "formats/xml/xkvr/xkvr_loader.h"

namespace {

// Sets the array to the list's items and empties the list.
template <class List>
void MoveToDoubleArray(List& list, KVR_doubleArray& array) {
    array.CleanUp();
    for (double v : list) array.Add(v);
    list.clear();
}

void CopyToIntArray(const std::vector<int>& list, KVR_intArray& array) {
    array.CleanUp();
    for (int v : list) array.Add(v);
}

}  // namespace

void XmlNetLoader::PrepareDefinition() {
    stateIds_.clear();
    stateIdSet_.clear();
    stateLabels_.clear();
    ClearParents();
    numberList_.clear();
    numbers_.CleanUp();
    resultingStates_.clear();
    resultingStateIndex_.clear();
    positiveWeights_.clear();
    negativeWeights_.clear();
    gateWeights_.clear();
    parentTypes_.clear();
    strengths_.clear();
    parameters_.clear();
    distinguishedStates_.clear();
    adderWeights_.clear();
    expressions_.clear();
    intervals_.clear();
    // Cleared here too, so that fault flags of one node never reach the next.
    faultStates_.clear();
    baseline_ = -1.0;
    priorBelief_ = -1.0;
    defaultState_ = -1;
}

bool XmlNetLoader::ReadNoisyAdderFunction(IXmlReader& reader) {
    adderFunction_ = vorne::xkvr::kDefaultFunction;
    std::string word;
    reader.GetStringAttribute(vorne::xkvr::kAttrFunction, word);
    if (vorne::xkvr::WordCode(vorne::xkvr::kFunctionWords, word.c_str(),
                              vorne::xkvr::kDefaultFunction, adderFunction_))
        return true;
    adderFunction_ = vorne::xkvr::kDefaultFunction;
    ReportBindingError("Invalid noisy adder function", word);
    return false;
}

// ---- lists of numbers ----

void XmlNetLoader::OnDoubleListStart(IXmlReader&) {
    numberList_.clear();
    std::int64_t room = kDefaultReservedItems;
    KVR_node* node = network_->GetNode(currentNode_);
    if (node && node->GetType() == kTypeCpt) {
        // Counted in 64 bits and capped: the counts come from the file.
        room = std::min(static_cast<std::int64_t>(stateIds_.size()), kMaxReservedItems);
        for (int parent : parentHandles_) {
            int outcomes = KVR_nodePart::OutcomeCountOf(network_, parent);
            if (outcomes > 0) room = std::min(room * outcomes, kMaxReservedItems);
        }
    }
    numberList_.reserve(static_cast<size_t>(std::min(room, kMaxReservedItems)));
}

void XmlNetLoader::OnDoubleListText(IXmlReader&) {
    ParseDoubleToken(numberList_);
}

void XmlNetLoader::OnDoubleListEnd(IXmlReader&) {
    MoveToDoubleArray(numberList_, numbers_);
}

void XmlNetLoader::OnResultingStatesText(IXmlReader& reader) {
    // Numbered by first appearance: the node's outcomes exist only at the node's end.
    const std::string& token = reader.GetCurrentFrame();
    auto found = resultingStateIndex_.emplace(token, static_cast<int>(resultingStateIndex_.size()));
    resultingStates_.push_back(found.first->second);
}

void XmlNetLoader::OnExpressionText(IXmlReader& reader) {
    // Escapes kept: an expression has no backslash forms of its own to undo.
    const std::string& text = reader.GetCurrentFrame();
    std::string error;
    if (!KVR_ParseExpression(text, nullptr, &error)) {
        Fail("Invalid expression: " + error);
        return;
    }
    expressions_.push_back(text);
}

void XmlNetLoader::OnEquationDefinitionStart(IXmlReader& reader) {
    double lower = vorne::xkvr::kDefaultLower, upper = vorne::xkvr::kDefaultUpper;
    if (!reader.GetDoubleAttribute(vorne::xkvr::kAttrLower, lower, vorne::xkvr::kDefaultLower) ||
        !reader.GetDoubleAttribute(vorne::xkvr::kAttrUpper, upper, vorne::xkvr::kDefaultUpper))
        return;
    // Set at once: the intervals, applied at the node's end, are checked against the range.
    if (auto* equation = dynamic_cast<KVR_equation*>(currentDefinition_))
        equation->SetBounds(lower, upper);
}

void XmlNetLoader::OnIntervalStart(IXmlReader& reader) {
    intervals_.push_back(IntervalRecord{});
    IntervalRecord& interval = intervals_.back();
    reader.GetStringAttribute(vorne::xkvr::kAttrId, interval.id);
    reader.GetDoubleAttribute(vorne::xkvr::kAttrUpper, interval.upperBound, 0.0);
}

void XmlNetLoader::OnBaselineEnd(IXmlReader& reader) {
    if (!vorne::xkvr::ReadSingleNumber(reader.GetCurrentFrame(), baseline_))
        Fail("Can't read baseline");
}

void XmlNetLoader::OnPositiveWeightsText(IXmlReader&) {
    ParseDoubleToken(positiveWeights_);
}

void XmlNetLoader::OnNegativeWeightsText(IXmlReader&) {
    ParseDoubleToken(negativeWeights_);
}

void XmlNetLoader::OnPriorBeliefEnd(IXmlReader& reader) {
    if (!vorne::xkvr::ReadSingleNumber(reader.GetCurrentFrame(), priorBelief_))
        Fail("Can't read prior belief");
}

void XmlNetLoader::OnDemorganWeightsText(IXmlReader&) {
    ParseDoubleToken(gateWeights_);
}

void XmlNetLoader::OnDemorganTypesText(IXmlReader& reader) {
    const std::string& token = reader.GetCurrentFrame();
    int kind = 0;
    if (!vorne::xkvr::WordCode(vorne::xkvr::kGateTypeWords, token.c_str(), -1, kind) || kind < 0) {
        Fail("Invalid parent type '" + token + "' at element " +
             std::to_string(parentTypes_.size() + 1));
        return;
    }
    parentTypes_.push_back(kind);
}

void XmlNetLoader::OnStrengthsText(IXmlReader&) {
    ParseIntToken(strengths_);
}

void XmlNetLoader::OnParametersText(IXmlReader&) {
    ParseDoubleToken(parameters_);
}

void XmlNetLoader::OnDistinguishedStatesText(IXmlReader&) {
    ParseIntToken(distinguishedStates_);
}

void XmlNetLoader::OnNoisyAdderWeightsText(IXmlReader&) {
    ParseDoubleToken(adderWeights_);
}

// ---- end setters ----

void XmlNetLoader::SetProbabilities() {
    if (currentDefinition_) ApplyProbabilities(*currentDefinition_);
}

bool XmlNetLoader::ApplyProbabilities(KVR_nodeDefinition& definition) {
    auto* cpt = dynamic_cast<KVR_cpt*>(&definition);
    if (!cpt || cpt->SetProbabilities(numbers_) != kNoError) {
        Fail("SetProbabilities failed");
        return false;
    }
    return true;
}

void XmlNetLoader::SetResultingStates() {
    if (currentDefinition_) ApplyResultingStates(*currentDefinition_, *currentDefinition_);
}

bool XmlNetLoader::ApplyResultingStates(KVR_nodeDefinition& definition,
                                        KVR_nodeDefinition& outcomes) {
    // The columns are the parent configurations: the table's items over its last dimension.
    KVR_Dmatrix* table = nullptr;
    long long columns = 0;
    if (definition.GetDefinitionMatrix(&table) == kNoError && table &&
        table->GetNumberOfDimensions() > 0) {
        const int own = table->GetDimensions()[table->GetNumberOfDimensions() - 1];
        if (own > 0) columns = table->GetNumberOfItems() / own;
    }
    if (static_cast<long long>(resultingStates_.size()) != columns) {
        Fail("Invalid number of resulting states: " + std::to_string(resultingStates_.size()) +
             ", expected " + std::to_string(columns));
        return false;
    }
    // Each distinct identifier once, in byte order, so the first unknown one in that order is
    // the one reported.
    KVR_idArray* ids = outcomes.GetOutcomesNames();
    std::vector<int> indexOf(resultingStateIndex_.size(), -1);
    for (const auto& entry : resultingStateIndex_) {
        const int position = ids ? ids->FindPosition(entry.first.c_str()) : -1;
        if (position < 0) {
            Fail("Invalid resulting state: " + entry.first);
            return false;
        }
        indexOf[static_cast<size_t>(entry.second)] = position;
    }
    KVR_intArray states;
    for (int number : resultingStates_) states.Add(indexOf[static_cast<size_t>(number)]);
    auto* truthTable = dynamic_cast<KVR_truthTable*>(&definition);
    if (!truthTable || truthTable->SetResultingStates(states) != kNoError) {
        Fail("SetResultingStates failed");
        return false;
    }
    return true;
}

void XmlNetLoader::SetUtilities() {
    auto* table = dynamic_cast<KVR_table*>(currentDefinition_);
    if (!table || table->SetUtilities(numbers_) != kNoError) Fail("SetUtilities failed");
}

void XmlNetLoader::SetWeights() {
    // The items go in in table order up to the shorter length: surplus numbers are dropped,
    // and weights the file does not reach keep their values.
    KVR_doubleArray* current = nullptr;
    if (!currentDefinition_ || currentDefinition_->GetDefinitionItems(&current) != kNoError ||
        !current) {
        Fail("SetWeights failed");
        return;
    }
    KVR_doubleArray weights;
    const int count = current->NumItems();
    for (int i = 0; i < count; ++i)
        weights.Add(i < numbers_.NumItems() ? numbers_[i] : (*current)[i]);
    if (currentDefinition_->SetDefinitionItems(weights) != kNoError) Fail("SetWeights failed");
}

void XmlNetLoader::SetExpressions() {
    auto* mau = dynamic_cast<KVR_mau*>(currentDefinition_);
    KVR_mau::ExpressionTable table;
    if (mau) mau->MakeExpressionTable(table);
    const int cells = table.GetNumberOfCells();
    if (!mau || static_cast<long long>(expressions_.size()) != cells) {
        Fail("Invalid number of expressions: " + std::to_string(expressions_.size()) +
             ", expected " + std::to_string(cells));
        return;
    }
    for (int i = 0; i < cells; ++i) {
        KVR_expressionPtr expression =
            KVR_ParseAndSimplify(expressions_[static_cast<size_t>(i)], true);
        if (!expression) {
            Fail("Unexpected error");
            return;
        }
        table.SetCell(i, std::move(expression));
    }
    std::string error;
    if (mau->SetExpressions(&table, &error) != kNoError)
        ReportBindingError("SetExpressions failed", error);
}

void XmlNetLoader::SetEquation() {
    auto* equation = dynamic_cast<KVR_equation*>(currentDefinition_);
    // Without a definition element the equation stays as it is, and the reading layer reports
    // the missing element.
    if (!equation || expressions_.empty()) return;
    std::string error;
    if (equation->SetEquation(expressions_.front(), nullptr, &error) != kNoError) {
        ReportBindingError("SetEquation failed", error);
        return;
    }
    // The definition gives no reason of its own for refused intervals: the value stays empty.
    if (!intervals_.empty() && equation->SetDiscIntervals(intervals_) != kNoError)
        ReportBindingError("SetDiscIntervals failed", error);
}

void XmlNetLoader::SetCastDefinition() {
    auto* cast = dynamic_cast<KVR_cast*>(currentDefinition_);
    if (!cast || cast->SetBaseline(baseline_) != kNoError) {
        Fail("SetBaseline failed");
        return;
    }
    // Without parents the weight lists are not used.
    if (parentHandles_.empty()) return;
    KVR_doubleArray weights;
    MoveToDoubleArray(positiveWeights_, weights);
    if (cast->SetPositiveWeights(weights) != kNoError) {
        Fail("SetPositiveWeights failed");
        return;
    }
    MoveToDoubleArray(negativeWeights_, weights);
    if (cast->SetNegativeWeights(weights) != kNoError) Fail("SetNegativeWeights failed");
}

void XmlNetLoader::SetDemorganDefinition() {
    if (currentDefinition_) ApplyDemorganDefinition(*currentDefinition_);
}

bool XmlNetLoader::ApplyDemorganDefinition(KVR_nodeDefinition& definition) {
    auto* gate = dynamic_cast<KVR_demorgan*>(&definition);
    if (!gate || gate->SetPriorBelief(priorBelief_) != kNoError) {
        Fail("SetPriorBelief failed");
        return false;
    }
    if (parentHandles_.empty()) return true;
    KVR_doubleArray weights;
    MoveToDoubleArray(gateWeights_, weights);
    if (gate->SetParentWeights(weights) != kNoError) {
        Fail("SetParentWeights failed");
        return false;
    }
    KVR_intArray kinds;
    CopyToIntArray(parentTypes_, kinds);
    if (gate->SetParentTypes(kinds) != kNoError) {
        Fail("SetParentTypes failed");
        return false;
    }
    return true;
}

void XmlNetLoader::SetNoisyMaxDefinition() {
    if (currentDefinition_) ApplyNoisyMaxDefinition(*currentDefinition_);
}

bool XmlNetLoader::ApplyNoisyMaxDefinition(KVR_nodeDefinition& definition) {
    auto* noisy = dynamic_cast<KVR_noisyMAX*>(&definition);
    if (!noisy) {
        Fail("SetParentOutcomeStrengths failed");
        return false;
    }
    // The file gives, per parent outcome k, the position of k in the parent's ordering; the
    // ordering is the inverse. Every run is checked whole before any ordering is touched.
    const int parents = noisy->GetNumberOfParents();
    std::vector<KVR_intArray> orders(static_cast<size_t>(parents));
    size_t pos = 0;
    for (int i = 0; i < parents; ++i) {
        const int n = noisy->GetParentOutcomeStrengths(i)->NumItems();
        KVR_intArray& order = orders[static_cast<size_t>(i)];
        order.SetSize(n);
        order.FillWith(-1);
        order.SetNumberOfItems(n);
        bool valid = pos + static_cast<size_t>(n) <= strengths_.size();
        for (int k = 0; valid && k < n; ++k, ++pos) {
            const int at = strengths_[pos];
            valid = at >= 0 && at < n && order[at] < 0;
            if (valid) order[at] = k;
        }
        if (!valid) {
            Fail("SetParentOutcomeStrengths failed");
            return false;
        }
    }
    for (int i = 0; i < parents; ++i) {
        if (noisy->SetParentOutcomeStrengths(i, orders[static_cast<size_t>(i)]) != kNoError) {
            Fail("SetParentOutcomeStrengths failed");
            return false;
        }
    }
    return ApplyNoisyParameters(*noisy);
}

// The parameter table's items, row by row, the leak row last.
bool XmlNetLoader::ApplyNoisyParameters(KVR_nodeDefinition& definition) {
    auto* noisy = dynamic_cast<KVR_ciDefinition*>(&definition);
    KVR_doubleArray p;
    MoveToDoubleArray(parameters_, p);
    const int expected = noisy ? noisy->GetParameters()->GetNumberOfItems() : 0;
    if (!noisy || p.NumItems() != expected) {
        Fail("Invalid weights vector size " + std::to_string(p.NumItems()) + ", expected " +
             std::to_string(expected));
        return false;
    }
    std::copy(p.Items(), p.Items() + expected, noisy->GetParameters()->GetItems().Items());
    // The derived table may have been computed before; it must follow the new parameters.
    noisy->InvalidateCpt();
    return true;
}

void XmlNetLoader::SetNoisyAdderDefinition() {
    if (currentDefinition_) ApplyNoisyAdderDefinition(*currentDefinition_);
}

bool XmlNetLoader::ApplyNoisyAdderDefinition(KVR_nodeDefinition& definition) {
    auto* adder = dynamic_cast<KVR_noisyAdder*>(&definition);
    // The parents of the definition's own node in its own network: for a temporal definition
    // that is the copy of the node in the temporal extension, whose parents include the
    // temporal ones.
    KVR_network* net = definition.GetNetwork();
    const int np = net ? net->NumberOfParents(definition.GetHandle()) : 0;
    const size_t expected = static_cast<size_t>(np) + 1;
    if (distinguishedStates_.size() != expected) {
        Fail("Size of distinguished state vector is invalid: " +
             std::to_string(distinguishedStates_.size()) + ", expected" + std::to_string(expected));
        return false;
    }
    if (!adder || adder->SetDistinguishedState(distinguishedStates_[0]) != kNoError) {
        Fail("SetDistinguishedState call fails");
        return false;
    }
    for (int i = 1; i <= np; ++i) {
        if (adder->SetParentDistinguishedState(
                i - 1, distinguishedStates_[static_cast<size_t>(i)]) != kNoError) {
            Fail("SetParentDistinguishedState call fails");
            return false;
        }
    }
    // One weight per parent, then the leak weight.
    const int weightsExpected = adder->GetNumberOfParents() + 1;
    KVR_doubleArray weights;
    MoveToDoubleArray(adderWeights_, weights);
    if (weights.NumItems() != weightsExpected || adder->SetWeights(weights) != kNoError) {
        Fail("Invalid weights vector size " + std::to_string(weights.NumItems()) + ", expected " +
             std::to_string(weightsExpected));
        return false;
    }
    if (!ApplyNoisyParameters(*adder)) return false;
    adder->SetFunction(adderFunction_);
    return true;
}
