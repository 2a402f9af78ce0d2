#include "inference/hybrid/hbn_conversion.h"

#include <memory>
#include <utility>

#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/values/node_value.h"
#include "core/values/val_continuous.h"
#include "core/values/val_eq_evaluation.h"
#include "definitions/equation/equation.h"
#include "definitions/hybrid/def_hybrid.h"
#include "definitions/hybrid/helement.h"
#include "expressions/equation_sides.h"
#include "expressions/expression.h"
#include "expressions/functions.h"

namespace vorne {
namespace {

constexpr const char* kConversionFailed = "Conversion to HBN failed for node ";
constexpr const char* kAlgorithmFailed = "HBN algorithm failed.";

bool Observed(const KVR_nodeValue* value) {
    return value && (value->GetValueFlags() &
                     (KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence));
}

int ReportConversionFailure(int status, const std::string& identifier) {
    std::string message = kConversionFailed + identifier;
    KVR_errorLog::Instance()->ReportError(status, message.c_str());
    return status;
}

// The element of a hybrid node's only configuration and its bounds.
int StoreElement(KVR_network& copy, int h, std::unique_ptr<KVR_Helement> element, double lower,
                 double upper) {
    auto* definition = dynamic_cast<KVR_defHybrid*>(copy.GetNode(h)->GetDefinition());
    if (!definition) return kWrongNodeType;
    KVR_intArray first;
    int status = first.Add(0);
    if (!status) status = definition->GetElementTable().SetElement(first, std::move(element));
    if (!status) status = definition->SetLowerBound(lower);
    if (!status) status = definition->SetUpperBound(upper);
    return status;
}

// An auxiliary node draws its term, whose arguments may name the node's own parents
// (y = x + Normal(x, 1)); without arcs from their copies the sampler would never bind them.
void LinkArgumentsOfTerm(KVR_network& copy, int auxiliary, KVR_expression& term,
                         const KVR_network& source) {
    std::vector<std::string> names;
    KVR_GetVariableNames(term, names);
    for (const std::string& name : names) {
        // Auxiliary names are unused in source, so a name source knows is one of its copies.
        if (source.FindNode(name.c_str()) < 0) continue;
        int parent = copy.FindNode(name.c_str());
        if (parent >= 0) copy.AddArc(parent, auxiliary);
    }
}

// Every distribution term of e becomes the variable of a new auxiliary node, whose handles
// are appended to auxiliaries in the order of the terms. 0 or a negative status.
int MoveTermsToAuxiliaries(KVR_network& copy, KVR_expressionPtr& e, KVR_network& source,
                           int& counter, std::vector<int>& auxiliaries) {
    std::vector<KVR_expressionPtr*> places;
    e->CollectDistributions(&e, places);
    for (KVR_expressionPtr* place : places) {
        auto& term = static_cast<KVR_distribution&>(**place);
        std::string name;
        MakeUniqueAuxiliaryName(name, counter, source);
        int a = AddAuxiliaryDistributionNode(copy, name, term, kAuxiliaryLowerBound,
                                             kAuxiliaryUpperBound);
        if (a < 0) return a;
        LinkArgumentsOfTerm(copy, a, term, source);
        auto variable = std::make_unique<KVR_variable>(name);
        variable->SetSign(term.GetSign());
        *place = std::move(variable);
        auxiliaries.push_back(a);
    }
    return kNoError;
}

// The element of identifier = text with the equation solved for each of its other variables.
// Null, with status set, when a text does not parse or a form does not exist.
std::unique_ptr<KVR_equationElement> MakeEquationElement(const std::string& identifier,
                                                         const std::string& text, int& status) {
    auto element = std::make_unique<KVR_equationElement>(text);
    KVR_equationSides sides;
    status = element->GetExpression() ? sides.Parse(identifier + "=" + text) : kOutOfRange;
    if (status) return nullptr;
    std::vector<std::string> variables;
    sides.CollectVariables(variables);
    for (const std::string& w : variables) {
        if (w == identifier) continue;
        KVR_equationSides solved(sides);
        status = solved.SolveFor(w);
        if (!status && !solved.GetRight()) status = kOutOfRange;
        if (status) return nullptr;
        std::string form;
        KVR_ExpressionToStringSigned(*solved.GetRight(), form);
        status = element->ParseText(w, form);
        if (status) return nullptr;
    }
    return element;
}

// The right side that defines the node: the definition's own when the equation already reads
// identifier = an expression without it, else the equation solved for the node. Null, with
// status set, when there is none.
const KVR_expression* DefiningSide(const KVR_equationSides& sides, const std::string& identifier,
                                   KVR_equationSides& solved, int& status) {
    status = kNoError;
    const KVR_expression* left = sides.GetLeft();
    KVR_expression* right = sides.GetRight();
    if (left && right && left->GetType() == KVR_expression::kVariable &&
        static_cast<const KVR_variable*>(left)->GetName() == identifier &&
        KVR_CountVariable(*right, identifier) == 0)
        return right;
    solved = sides;
    status = solved.SolveFor(identifier);
    if (!status && !solved.GetRight()) status = kOutOfRange;
    return status ? nullptr : solved.GetRight();
}

// The copy of source node h, whose parents are already in copy. Its handle, or a negative
// status with nothing logged.
int ConvertNode(KVR_network& source, int h, KVR_network& copy, int& counter) {
    KVR_node* node = source.GetNode(h);
    KVR_nodeDefinition* definition = node->GetDefinition();
    // Only a plain equation has bounds and one equation of its own; simultaneous-equation and
    // hybrid nodes, which the route also sends here, are refused rather than read as one.
    if (!definition || definition->GetType() != kTypeEquation) return kOutOfRange;
    const auto& equation = static_cast<const KVR_equation&>(*definition);
    std::string identifier = node->GetId();
    KVR_equationSides solved;
    int status = kNoError;
    const KVR_expression* right = DefiningSide(equation.GetEquation(), identifier, solved, status);
    if (!right) return status;
    double lower = equation.GetLowerBound(), upper = equation.GetUpperBound();
    // A negated term as a whole goes the HEQUATION way (an auxiliary parent and the node equal
    // to its negation): a DISTRIBUTION node would draw the term without its sign.
    if (right->GetType() == KVR_expression::kDistribution && right->GetSign() > 0)
        return AddAuxiliaryDistributionNode(copy, identifier,
                                            static_cast<const KVR_distribution&>(*right), lower,
                                            upper);
    return ConvertNodeToHbn(copy, identifier, *right, source, counter, lower, upper);
}

void LinkCopiedParents(KVR_network& source, int h, KVR_network& copy, int nh,
                       const std::vector<int>& map) {
    const KVR_intArray& parents = *source.GetParents(h);
    for (int i = 0; i < parents.NumItems(); ++i)
        copy.AddArc(map[static_cast<size_t>(parents[i])], nh);
}

void SetCopyEvidence(KVR_network& source, KVR_network& copy, const std::vector<int>& map,
                     const KVR_intArray& order) {
    for (int i = 0; i < order.NumItems(); ++i) {
        KVR_nodeValue* value = source.GetNode(order[i])->GetValue();
        if (!Observed(value)) continue;
        double x = 0.0;
        value->GetValue(&x);
        KVR_nodeValue* target = copy.GetNode(map[static_cast<size_t>(order[i])])->GetValue();
        if (target) target->SetContinuousEvidence(x);
    }
}

// The sampler's results for source node s from its copy d. A copy the run did not write
// (code 15 passes messages only) leaves s without its valid flag instead of an empty result.
void WriteBack(KVR_nodeValue* s, KVR_nodeValue* d) {
    auto* result = dynamic_cast<KVR_valcontinuous*>(d);
    if (!s || !result || Observed(s)) return;
    int flags = result->GetValueFlags();
    if (flags & KVR_nodeValue::kPropagatedEvidence) {
        s->SetContinuousPropagatedEvidence(result->GetEvidenceValue());
    } else if (flags & KVR_nodeValue::kValid) {
        if (auto* target = dynamic_cast<KVR_valEqEvaluation*>(s))
            target->SetWeightedValues(result->GetSamples());
    }
}

}  // namespace

void MakeUniqueAuxiliaryName(std::string& name, int& counter, const KVR_network& source) {
    do {
        name.clear();
        for (int v = ++counter; v > 0; v /= 16) name += static_cast<char>('a' + v % 16);
    } while (source.IdInUse(name.c_str(), -1));
}

int AddAuxiliaryDistributionNode(KVR_network& copy, const std::string& identifier,
                                 const KVR_distribution& term, double lower, double upper) {
    int h = copy.AddNode(kTypeDistribution, identifier.c_str());
    if (h < 0) return h;
    KVR_expressionPtr positive = term.Clone();
    positive->SetSign(1);
    auto element = std::make_unique<KVR_distributionElement>(
        static_cast<const KVR_distribution&>(*positive));
    int status = StoreElement(copy, h, std::move(element), lower, upper);
    return status ? status : h;
}

int ConvertNodeToHbn(KVR_network& copy, const std::string& identifier, const KVR_expression& right,
                     KVR_network& source, int& counter, double lower, double upper) {
    KVR_expressionPtr e = right.Clone();
    std::vector<int> auxiliaries;
    int status = MoveTermsToAuxiliaries(copy, e, source, counter, auxiliaries);
    if (status) return status;
    int h = copy.AddNode(kTypeHequation, identifier.c_str());
    if (h < 0) return h;
    for (int a : auxiliaries) copy.AddArc(a, h);
    std::string text;
    KVR_ExpressionToStringSigned(*e, text);
    std::unique_ptr<KVR_equationElement> element = MakeEquationElement(identifier, text, status);
    if (!element) return status;
    status = StoreElement(copy, h, std::move(element), lower, upper);
    return status ? status : h;
}

int BuildHbnNetwork(KVR_network& source, KVR_network& copy, std::vector<int>& map) {
    int counter = 1;
    map.assign(static_cast<size_t>(source.GetLastNode() + 1), -1);
    // A copy: the network's own list is rebuilt by whoever asks next.
    const KVR_intArray order = *source.GetTopologicalOrder();
    for (int i = 0; i < order.NumItems(); ++i) {
        int h = order[i];
        int nh = ConvertNode(source, h, copy, counter);
        if (nh < 0) return ReportConversionFailure(nh, source.GetNode(h)->GetId());
        map[static_cast<size_t>(h)] = nh;
        LinkCopiedParents(source, h, copy, nh, map);
    }
    SetCopyEvidence(source, copy, map, order);
    copy.SetContinuousAlgorithm(source.GetContinuousAlgorithm());
    return kNoError;
}

int HbnUpdate(KVR_network& network) {
    KVR_network copy;
    std::vector<int> map;
    int status = BuildHbnNetwork(network, copy, map);
    if (!status) {
        status = copy.UpdateBeliefs();
        if (status) KVR_errorLog::Instance()->ReportError(status, kAlgorithmFailed);
    }
    if (status) {
        network.InvalidateValues();
        return status;
    }
    for (int s = network.GetFirstNode(); s >= 0; s = network.GetNextNode(s)) {
        int d = map[static_cast<size_t>(s)];
        if (d >= 0) WriteBack(network.GetNode(s)->GetValue(), copy.GetNode(d)->GetValue());
    }
    return kNoError;
}

}  // namespace vorne
