/*
 * Describes the XML format as constant tables and reads the numbers found in it. The tables are
 * keyed by Element rather than by tag, because one tag can stand for different elements under
 * different parents. The element rules give the tag and the treatment of unknown content, the
 * child and attribute rules give what may or must appear, and the node kinds link a node element
 * to its definition type and temporal counterpart. The number readers report whether, or how far,
 * a text was a number and leave error messages to the caller. Nothing here changes after start-up,
 * so a new element needs matching rows in several tables.
 */
#include "formats/xml/xkvr/xkvr_format.h"

#include <cstring>
#include <limits>

#include "core/network/definition_types.h"
#include "formats/text/number_text.h"
#include "formats/xml/xml_binding.h"
#include "formats/xml/xml_text.h"

namespace vorne::xkvr {

namespace {

// Short names that keep the rule tables readable; the first four say how often a child may occur
// under its parent.
constexpr int kOne = IXmlBinding::kExactlyOne;
// Also used for the weight lists of cast and DeMorgan, which the loader's apply steps do not use
// when the node has no parents.
constexpr int kOptional = IXmlBinding::kOptional;
// Permits none at all, so an empty nodes or cases element satisfies the rules.
constexpr int kAny = IXmlBinding::kAnyNumber;
// Demands at least one, as for states, MAU expressions and discretization intervals.
constexpr int kOneOrMore = IXmlBinding::kOneOrMore;
// Not a count: it stands in the third column of kElementRules, where every element except the root
// takes over the treatment of unknown content from above.
constexpr int kInherit = IXmlBinding::kInherit;

}  // namespace

// Several rows share a tag: the weights tag serves MAU, DeMorgan and noisy adder, and the parents
// tag serves cost nodes, ordinary nodes and temporal definitions. The parent in kChildRules tells
// them apart. With the fixed size, a surplus row does not compile, but a forgotten one silently
// leaves a zero-filled row at the end.
const ElementRule kElementRules[kElementCount] = {
    {Element::kRoot, kTagRoot, IXmlBinding::kWarnUnknown},
    {Element::kProperties, kTagProperties, kInherit},
    {Element::kNetworkProperty, kTagProperty, kInherit},
    {Element::kAlgParams, kTagAlgParams, kInherit},
    {Element::kEpis, kTagEpis, kInherit},
    {Element::kNodes, kTagNodes, kInherit},
    {Element::kObservationCost, kTagObservationCost, kInherit},
    {Element::kCostNode, kTagCostNode, kInherit},
    {Element::kCostParents, kTagParents, kInherit},
    {Element::kCost, kTagCost, kInherit},
    {Element::kExtensions, kTagExtensions, kInherit},
    {Element::kDynamic, kTagDynamic, kInherit},
    {Element::kCases, kTagCases, kInherit},
    {Element::kCase, kTagCase, kInherit},
    {Element::kCaseDescription, kTagDescription, kInherit},
    {Element::kEvidence, kTagEvidence, kInherit},
    {Element::kCaseTarget, kTagTarget, kInherit},
    {Element::kCpt, kTagCpt, kInherit},
    {Element::kDeterministic, kTagDeterministic, kInherit},
    {Element::kDecision, kTagDecision, kInherit},
    {Element::kUtility, kTagUtility, kInherit},
    {Element::kMau, kTagMau, kInherit},
    {Element::kMaux, kTagMaux, kInherit},
    {Element::kEquation, kTagEquation, kInherit},
    {Element::kCast, kTagCast, kInherit},
    {Element::kDeMorgan, kTagDeMorgan, kInherit},
    {Element::kNoisyMax, kTagNoisyMax, kInherit},
    {Element::kNoisyAdder, kTagNoisyAdder, kInherit},
    {Element::kNodeParents, kTagParents, kInherit},
    {Element::kState, kTagState, kInherit},
    {Element::kNodeProperty, kTagProperty, kInherit},
    {Element::kProbabilities, kTagProbabilities, kInherit},
    {Element::kResultingStates, kTagResultingStates, kInherit},
    {Element::kUtilities, kTagUtilities, kInherit},
    {Element::kMauWeights, kTagWeights, kInherit},
    {Element::kExpression, kTagExpression, kInherit},
    {Element::kDefinition, kTagDefinition, kInherit},
    {Element::kDiscretization, kTagDiscretization, kInherit},
    {Element::kInterval, kTagInterval, kInherit},
    {Element::kBaseline, kTagBaseline, kInherit},
    {Element::kPWeights, kTagPWeights, kInherit},
    {Element::kNWeights, kTagNWeights, kInherit},
    {Element::kPriorBelief, kTagPriorBelief, kInherit},
    {Element::kGateWeights, kTagWeights, kInherit},
    {Element::kGateTypes, kTagTypes, kInherit},
    {Element::kStrengths, kTagStrengths, kInherit},
    {Element::kParameters, kTagParameters, kInherit},
    {Element::kDStates, kTagDStates, kInherit},
    {Element::kAdderWeights, kTagWeights, kInherit},
    {Element::kTemporalCpt, kTagCpt, kInherit},
    {Element::kTemporalDeterministic, kTagDeterministic, kInherit},
    {Element::kTemporalNoisyMax, kTagNoisyMax, kInherit},
    {Element::kTemporalNoisyAdder, kTagNoisyAdder, kInherit},
    {Element::kTemporalDeMorgan, kTagDeMorgan, kInherit},
    {Element::kTemporalParents, kTagParents, kInherit},
};

// The children of the node elements are listed kind by kind: parents and properties for
// every kind, states for the five kinds with states, then the kind's own.
// clang-format off
#define VORNE_XKVR_NODE_COMMON(kind)                   \
    {Element::kind, Element::kNodeParents, kOptional}, \
    {Element::kind, Element::kNodeProperty, kAny}
// Expands to three rows without a final comma, which the place of use adds. It relies on
// VORNE_XKVR_NODE_COMMON, so both macros must stay defined until kChildRules is complete.
#define VORNE_XKVR_NODE_WITH_STATES(kind) \
    VORNE_XKVR_NODE_COMMON(kind), {Element::kind, Element::kState, kOneOrMore}
// clang-format on

const ChildRule kChildRules[] = {
    {Element::kRoot, Element::kProperties, kOptional},
    {Element::kRoot, Element::kAlgParams, kOptional},
    {Element::kRoot, Element::kNodes, kOptional},
    {Element::kRoot, Element::kObservationCost, kOptional},
    {Element::kRoot, Element::kExtensions, kOptional},
    {Element::kRoot, Element::kDynamic, kOptional},
    {Element::kRoot, Element::kCases, kOptional},
    {Element::kProperties, Element::kNetworkProperty, kAny},
    {Element::kAlgParams, Element::kEpis, kOptional},
    {Element::kNodes, Element::kCpt, kAny},
    {Element::kNodes, Element::kDeterministic, kAny},
    {Element::kNodes, Element::kDecision, kAny},
    {Element::kNodes, Element::kUtility, kAny},
    {Element::kNodes, Element::kMau, kAny},
    {Element::kNodes, Element::kMaux, kAny},
    {Element::kNodes, Element::kEquation, kAny},
    {Element::kNodes, Element::kCast, kAny},
    {Element::kNodes, Element::kDeMorgan, kAny},
    {Element::kNodes, Element::kNoisyMax, kAny},
    {Element::kNodes, Element::kNoisyAdder, kAny},
    {Element::kObservationCost, Element::kCostNode, kAny},
    {Element::kCostNode, Element::kCostParents, kOptional},
    {Element::kCostNode, Element::kCost, kOne},
    {Element::kDynamic, Element::kTemporalCpt, kAny},
    {Element::kDynamic, Element::kTemporalDeterministic, kAny},
    {Element::kDynamic, Element::kTemporalNoisyMax, kAny},
    {Element::kDynamic, Element::kTemporalNoisyAdder, kAny},
    {Element::kDynamic, Element::kTemporalDeMorgan, kAny},
    {Element::kCases, Element::kCase, kAny},
    {Element::kCase, Element::kCaseDescription, kOptional},
    {Element::kCase, Element::kEvidence, kAny},
    {Element::kCase, Element::kCaseTarget, kAny},

    VORNE_XKVR_NODE_WITH_STATES(kCpt),
    {Element::kCpt, Element::kProbabilities, kOne},
    VORNE_XKVR_NODE_WITH_STATES(kDeterministic),
    {Element::kDeterministic, Element::kResultingStates, kOne},
    VORNE_XKVR_NODE_WITH_STATES(kDecision),
    VORNE_XKVR_NODE_COMMON(kUtility),
    {Element::kUtility, Element::kUtilities, kOne},
    VORNE_XKVR_NODE_COMMON(kMau),
    {Element::kMau, Element::kMauWeights, kOne},
    VORNE_XKVR_NODE_COMMON(kMaux),
    {Element::kMaux, Element::kExpression, kOneOrMore},
    VORNE_XKVR_NODE_COMMON(kEquation),
    {Element::kEquation, Element::kDefinition, kOne},
    {Element::kEquation, Element::kDiscretization, kOptional},
    {Element::kDiscretization, Element::kInterval, kOneOrMore},
    VORNE_XKVR_NODE_COMMON(kCast),
    {Element::kCast, Element::kBaseline, kOne},
    {Element::kCast, Element::kPWeights, kOptional},
    {Element::kCast, Element::kNWeights, kOptional},
    VORNE_XKVR_NODE_COMMON(kDeMorgan),
    {Element::kDeMorgan, Element::kPriorBelief, kOne},
    {Element::kDeMorgan, Element::kGateWeights, kOptional},
    {Element::kDeMorgan, Element::kGateTypes, kOptional},
    VORNE_XKVR_NODE_WITH_STATES(kNoisyMax),
    {Element::kNoisyMax, Element::kStrengths, kOptional},
    {Element::kNoisyMax, Element::kParameters, kOptional},
    VORNE_XKVR_NODE_WITH_STATES(kNoisyAdder),
    {Element::kNoisyAdder, Element::kDStates, kOptional},
    {Element::kNoisyAdder, Element::kAdderWeights, kOptional},
    {Element::kNoisyAdder, Element::kParameters, kOptional},

    {Element::kTemporalCpt, Element::kTemporalParents, kOne},
    {Element::kTemporalCpt, Element::kProbabilities, kOne},
    {Element::kTemporalDeterministic, Element::kTemporalParents, kOne},
    {Element::kTemporalDeterministic, Element::kResultingStates, kOne},
    {Element::kTemporalNoisyMax, Element::kTemporalParents, kOne},
    {Element::kTemporalNoisyMax, Element::kStrengths, kOptional},
    {Element::kTemporalNoisyMax, Element::kParameters, kOptional},
    {Element::kTemporalNoisyAdder, Element::kTemporalParents, kOne},
    {Element::kTemporalNoisyAdder, Element::kDStates, kOptional},
    {Element::kTemporalNoisyAdder, Element::kAdderWeights, kOptional},
    {Element::kTemporalNoisyAdder, Element::kParameters, kOptional},
    {Element::kTemporalDeMorgan, Element::kTemporalParents, kOne},
    {Element::kTemporalDeMorgan, Element::kPriorBelief, kOne},
    {Element::kTemporalDeMorgan, Element::kGateWeights, kOptional},
    {Element::kTemporalDeMorgan, Element::kGateTypes, kOptional},
};
// Taken from the array because the source lines don't show the row count:
// VORNE_XKVR_NODE_WITH_STATES gives three rows per use and VORNE_XKVR_NODE_COMMON two, so the
// eleven node kinds add 5 * 3 + 6 * 2 = 27.
const size_t kChildRuleCount = sizeof kChildRules / sizeof kChildRules[0];

#undef VORNE_XKVR_NODE_WITH_STATES
#undef VORNE_XKVR_NODE_COMMON

// clang-format off
#define VORNE_XKVR_NODE_ATTRIBUTES(kind)                                         \
    {Element::kind, kAttrId, true}, {Element::kind, kAttrTarget, false},         \
    {Element::kind, kAttrDiagType, false}, {Element::kind, kAttrDynamic, false}, \
    {Element::kind, kAttrRanked, false}, {Element::kind, kAttrMandatory, false}
// clang-format on

const AttributeRule kAttributeRules[] = {
    {Element::kRoot, kAttrVersion, true},
    {Element::kRoot, kAttrId, true},
    {Element::kRoot, kAttrNumSamples, false},
    {Element::kRoot, kAttrDiscSamples, false},
    {Element::kRoot, kAttrDiscAvoidZero, false},
    {Element::kNetworkProperty, kAttrId, true},
    {Element::kEpis, kAttrPropLen, true},
    {Element::kEpis, kAttrNumStates1, true},
    {Element::kEpis, kAttrNumStates2, true},
    {Element::kEpis, kAttrNumStates3, true},
    {Element::kEpis, kAttrEps1, true},
    {Element::kEpis, kAttrEps2, true},
    {Element::kEpis, kAttrEps3, true},
    {Element::kEpis, kAttrEps4, true},
    {Element::kCostNode, kAttrId, true},
    // Required: the reader takes no default slice count.
    {Element::kDynamic, kAttrNumSlices, true},
    {Element::kCase, kAttrName, true},
    {Element::kCase, kAttrCategory, false},
    {Element::kCase, kAttrCreated, false},
    {Element::kCase, kAttrModified, false},
    {Element::kEvidence, kAttrNode, true},
    {Element::kEvidence, kAttrState, true},
    {Element::kEvidence, kAttrSlice, false},
    {Element::kCaseTarget, kAttrNode, true},
    VORNE_XKVR_NODE_ATTRIBUTES(kCpt),
    VORNE_XKVR_NODE_ATTRIBUTES(kDeterministic),
    VORNE_XKVR_NODE_ATTRIBUTES(kDecision),
    VORNE_XKVR_NODE_ATTRIBUTES(kUtility),
    VORNE_XKVR_NODE_ATTRIBUTES(kMau),
    VORNE_XKVR_NODE_ATTRIBUTES(kMaux),
    VORNE_XKVR_NODE_ATTRIBUTES(kEquation),
    VORNE_XKVR_NODE_ATTRIBUTES(kCast),
    VORNE_XKVR_NODE_ATTRIBUTES(kDeMorgan),
    VORNE_XKVR_NODE_ATTRIBUTES(kNoisyMax),
    VORNE_XKVR_NODE_ATTRIBUTES(kNoisyAdder),
    {Element::kNoisyAdder, kAttrFunction, false},
    {Element::kState, kAttrId, true},
    {Element::kState, kAttrLabel, false},
    {Element::kState, kAttrDefault, false},
    {Element::kState, kAttrFault, false},
    {Element::kNodeProperty, kAttrId, true},
    {Element::kDefinition, kAttrLower, false},
    {Element::kDefinition, kAttrUpper, false},
    {Element::kInterval, kAttrId, true},
    {Element::kInterval, kAttrUpper, true},
    {Element::kTemporalCpt, kAttrId, true},
    {Element::kTemporalCpt, kAttrOrder, true},
    {Element::kTemporalDeterministic, kAttrId, true},
    {Element::kTemporalDeterministic, kAttrOrder, true},
    {Element::kTemporalNoisyMax, kAttrId, true},
    {Element::kTemporalNoisyMax, kAttrOrder, true},
    {Element::kTemporalNoisyAdder, kAttrId, true},
    {Element::kTemporalNoisyAdder, kAttrOrder, true},
    {Element::kTemporalNoisyAdder, kAttrFunction, false},
    {Element::kTemporalDeMorgan, kAttrId, true},
    {Element::kTemporalDeMorgan, kAttrOrder, true},
};
// Counts the rows after macro expansion: six for each of the eleven node kinds, 66 in all, besides
// those written out singly.
const size_t kAttributeRuleCount = sizeof kAttributeRules / sizeof kAttributeRules[0];

#undef VORNE_XKVR_NODE_ATTRIBUTES

// Each row holds the node element, its definition type, whether it lists states, and its temporal
// element, with Element::kCount meaning that it has none. The states flag must agree with the
// macro used for the kind in kChildRules. Both MAU elements map to kTypeMau, one with weights and
// one with expressions, so a definition type alone does not identify the element.
const NodeKind kNodeKinds[11] = {
    {Element::kCpt, kTypeCpt, true, Element::kTemporalCpt},
    {Element::kDeterministic, kTypeTruthTable, true, Element::kTemporalDeterministic},
    {Element::kDecision, kTypeList, true, Element::kCount},
    {Element::kUtility, kTypeTable, false, Element::kCount},
    {Element::kMau, kTypeMau, false, Element::kCount},
    {Element::kMaux, kTypeMau, false, Element::kCount},
    {Element::kEquation, kTypeEquation, false, Element::kCount},
    {Element::kCast, kTypeCast, false, Element::kCount},
    {Element::kDeMorgan, kTypeDeMorgan, false, Element::kTemporalDeMorgan},
    {Element::kNoisyMax, kTypeNoisyMax, true, Element::kTemporalNoisyMax},
    {Element::kNoisyAdder, kTypeNoisyAdder, true, Element::kTemporalNoisyAdder},
};

// Finds the row by tag with an exact, case-sensitive comparison, and gives null for an unknown or
// null name. The result points into the constant table, so it stays valid and must not be freed.
// Temporal elements share their tags with node elements, so a temporal CPT's tag finds the
// ordinary CPT row.
const NodeKind* FindNodeKind(const char* element) {
    if (!element) return nullptr;
    for (const NodeKind& kind : kNodeKinds)
        if (!std::strcmp(ElementName(kind.element), element)) return &kind;
    return nullptr;
}

// Accepts an item only if all of it is one number: "0.5" passes, "0.5x" does not. Callers must go
// by the result and not by out, which may already hold 0.5 in the second case.
bool ReadNumberItem(const char* item, double& out) {
    // Leading white space is refused here, before the prefix reader gets a chance to step over it.
    if (!item || vorne::IsXmlWhite(*item)) {
        out = 0.0;
        return false;
    }
    size_t used = vorne::ReadDoublePrefix(item, out);
    // Both tests are needed: for an empty item nothing is used and item[0] is already the
    // terminator, so the second test alone would accept it.
    return used > 0 && item[used] == '\0';
}

// The same whole-item rule for int: "7" passes, while "7.5" fails because the text from the point
// on is left over.
bool ReadIntegerItem(const char* item, int& out) {
    if (!item || vorne::IsXmlWhite(*item)) {
        out = 0;
        return false;
    }
    size_t used = vorne::ReadIntPrefix(item, out);
    return used > 0 && item[used] == '\0';
}

// Reads an optional sign and decimal digits after any white space, and returns how many characters
// that took, white space and sign included. "  -42x" gives -42 and 5. Without a digit it returns
// 0. The text must not be null and must end in a zero character.
size_t ReadInt64Prefix(const char* text, std::int64_t& out) {
    // Set first so that the return without digits leaves a defined 0, which GetInt64Attribute
    // tests right after the call.
    out = 0;
    const char* s = text;
    while (vorne::IsXmlWhite(*s)) ++s;
    const bool negative = *s == '-';
    if (*s == '+' || *s == '-') ++s;
    // A sign alone, or a sign before something else, also ends here with 0, although s has moved
    // past it. The terminator is below '0', so the end of the text needs no test of its own.
    if (*s < '0' || *s > '9') return 0;
    // This is 9223372036854775808, the magnitude of the smallest int64 and one more than the
    // largest. The addition is done unsigned because it would overflow in the signed type.
    constexpr std::uint64_t kMagnitudeLimit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t magnitude = 0;
    // The loop runs on after the limit is reached, so the returned length covers the whole number
    // and a caller does not take the remaining digits for trailing text.
    for (; *s >= '0' && *s <= '9'; ++s) {
        const unsigned digit = static_cast<unsigned>(*s - '0');
        // Asks whether magnitude * 10 + digit stays within the limit without computing it first.
        // At 922337203685477580 the digit 8 still fits and gives exactly the limit, while for 9
        // the quotient is 922337203685477579 and the value is clamped. A clamped value fails this
        // test for every further digit, so it stays at the limit.
        if (magnitude <= (kMagnitudeLimit - digit) / 10)
            magnitude = magnitude * 10 + digit;
        else
            magnitude = kMagnitudeLimit;
    }
    // The limit is handled apart for both signs because it does not fit the signed type, so it can
    // be neither cast and negated nor returned as positive. "-9223372036854775808" comes out
    // exact, while "9223372036854775808" becomes 9223372036854775807. A clamped result looks the
    // same as the extreme value itself.
    if (negative)
        out = magnitude >= kMagnitudeLimit ? std::numeric_limits<std::int64_t>::min()
                                           : -static_cast<std::int64_t>(magnitude);
    else
        out = magnitude >= kMagnitudeLimit ? std::numeric_limits<std::int64_t>::max()
                                           : static_cast<std::int64_t>(magnitude);
    return static_cast<size_t>(s - text);
}

// The whole-item form of ReadInt64Prefix. A number out of range still counts as read and arrives
// clamped; "12x" returns false with 12 left in out.
bool ReadInt64Item(const char* item, std::int64_t& out) {
    out = 0;
    // Needed because ReadInt64Prefix skips white space and counts it: " 5" would use both
    // characters and pass the final test.
    if (!item || vorne::IsXmlWhite(*item)) return false;
    size_t used = ReadInt64Prefix(item, out);
    return used > 0 && item[used] == '\0';
}

// Reads an element's text that must be one number, such as the baseline or the prior belief. Empty
// text fails because nothing is used.
bool ReadSingleNumber(const std::string& text, double& out) {
    size_t used = vorne::ReadDoublePrefix(text.c_str(), out);
    // Compared with the string's size instead of looking for a terminator, so a zero character
    // inside the text does not pass for its end.
    return used > 0 && used == text.size();
}

}  // namespace vorne::xkvr
