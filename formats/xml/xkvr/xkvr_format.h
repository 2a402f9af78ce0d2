// The engine's XML model format (.xkvr, .qkvr) as its reader and writer share it: the names of
// its elements and attributes, the words of its word attributes with their codes, the defaults
// of optional attributes, the element tree with the occurrences of each child, and the value
// syntax of element text. A file names a node (as a parent, in a cost, a temporal definition,
// a case or the layout block) only after that node's own element has started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The layout-block handler value that asks for no handler at all, as KVR_network::ReadFile and
// WriteFile pass it on. Null asks for the engine's own layout-block reader or writer; any other
// value is the caller's handler: an XmlBinding for a read, an IXmlWriterExtension for a write.
inline void* NoLayoutHandler() {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
}

namespace vorne::xkvr {

// The version a writer writes and a reader accepts at most (CheckFileVersion).
constexpr char kVersion[] = "1.0";

// Element names.
constexpr char kTagRoot[] = "vorne";
constexpr char kTagProperties[] = "properties";
constexpr char kTagProperty[] = "property";
constexpr char kTagAlgParams[] = "algparams";
constexpr char kTagEpis[] = "epis";
constexpr char kTagNodes[] = "nodes";
constexpr char kTagObservationCost[] = "observationcost";
constexpr char kTagCostNode[] = "node";
constexpr char kTagParents[] = "parents";
constexpr char kTagCost[] = "cost";
constexpr char kTagExtensions[] = "extensions";
constexpr char kTagDynamic[] = "dynamic";
constexpr char kTagCases[] = "cases";
constexpr char kTagCase[] = "case";
constexpr char kTagDescription[] = "description";
constexpr char kTagEvidence[] = "evidence";
constexpr char kTagTarget[] = "target";
constexpr char kTagCpt[] = "cpt";
constexpr char kTagDeterministic[] = "deterministic";
constexpr char kTagDecision[] = "decision";
constexpr char kTagUtility[] = "utility";
constexpr char kTagMau[] = "mau";
constexpr char kTagMaux[] = "maux";
constexpr char kTagEquation[] = "equation";
constexpr char kTagCast[] = "cast";
constexpr char kTagDeMorgan[] = "demorgan";
constexpr char kTagNoisyMax[] = "noisymax";
constexpr char kTagNoisyAdder[] = "noisyadder";
constexpr char kTagState[] = "state";
constexpr char kTagProbabilities[] = "probabilities";
constexpr char kTagResultingStates[] = "resultingstates";
constexpr char kTagUtilities[] = "utilities";
constexpr char kTagWeights[] = "weights";
constexpr char kTagExpression[] = "expression";
constexpr char kTagDefinition[] = "definition";
constexpr char kTagDiscretization[] = "discretization";
constexpr char kTagInterval[] = "interval";
constexpr char kTagBaseline[] = "baseline";
constexpr char kTagPWeights[] = "pweights";
constexpr char kTagNWeights[] = "nweights";
constexpr char kTagPriorBelief[] = "priorbelief";
constexpr char kTagTypes[] = "types";
constexpr char kTagStrengths[] = "strengths";
constexpr char kTagParameters[] = "parameters";
constexpr char kTagDStates[] = "dstates";

// Attribute names.
constexpr char kAttrVersion[] = "version";
constexpr char kAttrId[] = "id";
constexpr char kAttrNumSamples[] = "numsamples";
constexpr char kAttrDiscSamples[] = "discsamples";
constexpr char kAttrDiscAvoidZero[] = "discavoidzero";
constexpr char kAttrPropLen[] = "proplen";
constexpr char kAttrNumStates1[] = "numstates1";
constexpr char kAttrNumStates2[] = "numstates2";
constexpr char kAttrNumStates3[] = "numstates3";
constexpr char kAttrEps1[] = "eps1";
constexpr char kAttrEps2[] = "eps2";
constexpr char kAttrEps3[] = "eps3";
constexpr char kAttrEps4[] = "eps4";
constexpr char kAttrNumSlices[] = "numslices";
constexpr char kAttrName[] = "name";
constexpr char kAttrCategory[] = "category";
constexpr char kAttrCreated[] = "created";
constexpr char kAttrModified[] = "modified";
constexpr char kAttrNode[] = "node";
constexpr char kAttrState[] = "state";
constexpr char kAttrSlice[] = "slice";
constexpr char kAttrTarget[] = "target";
constexpr char kAttrDiagType[] = "diagtype";
constexpr char kAttrDynamic[] = "dynamic";
constexpr char kAttrRanked[] = "ranked";
constexpr char kAttrMandatory[] = "mandatory";
constexpr char kAttrFunction[] = "function";
constexpr char kAttrLabel[] = "label";
constexpr char kAttrDefault[] = "default";
constexpr char kAttrFault[] = "fault";
constexpr char kAttrLower[] = "lower";
constexpr char kAttrUpper[] = "upper";
constexpr char kAttrOrder[] = "order";

// Defaults of the optional attributes.
constexpr int kDefaultNumSamples = 1000;
constexpr int kDefaultDiscSamples = 10000;
constexpr bool kDefaultDiscAvoidZero = true;
constexpr int kDefaultCreated = 0;
constexpr int kDefaultModified = 0;
constexpr int kDefaultSlice = -1;  // below 0: ordinary evidence, not temporal
constexpr bool kDefaultTarget = false;
constexpr bool kDefaultRanked = false;
constexpr bool kDefaultMandatory = false;
constexpr bool kDefaultStateIsDefault = false;
constexpr bool kDefaultFault = false;
constexpr double kDefaultLower = -1.0;
constexpr double kDefaultUpper = 1.0;

// The word of a missing number in a cost list; it stands for kNotApplicableDouble.
constexpr char kNotAvailable[] = "n/a";

// A word of a word attribute or word list and its code. Words compare exactly; an absent or
// empty attribute means the default word.
struct Word {
    const char* text;
    int code;
};

constexpr Word kDiagTypeWords[] = {{"target", 0}, {"observation", 1}, {"auxiliary", 2}};
constexpr int kDefaultDiagType = 2;
constexpr Word kDynamicWords[] = {{"normal", 0}, {"anchor", 1}, {"terminal", 2}, {"plate", 3}};
constexpr int kDefaultDynamic = 0;
constexpr int kPlate = 3;
constexpr Word kFunctionWords[] = {{"average", 0}, {"singlefault", 1}};
constexpr int kDefaultFunction = 0;
constexpr Word kGateTypeWords[] = {
    {"inhibitor", 0}, {"requirement", 1}, {"cause", 2}, {"barrier", 3}};

// The code of a word: an absent or empty text gives defaultCode; false for a word not listed.
template <size_t N>
bool WordCode(const Word (&words)[N], const char* text, int defaultCode, int& code);
// The word of a code, or null.
template <size_t N>
const char* WordText(const Word (&words)[N], int code);

// Every element of the format, once for each place where it means something of its own (so
// "parents" is three keys: of a node, of an observation cost, of a temporal definition).
enum class Element {
    kRoot,
    kProperties,
    kNetworkProperty,
    kAlgParams,
    kEpis,
    kNodes,
    kObservationCost,
    kCostNode,
    kCostParents,
    kCost,
    kExtensions,
    kDynamic,
    kCases,
    kCase,
    kCaseDescription,
    kEvidence,
    kCaseTarget,
    // node elements, children of nodes
    kCpt,
    kDeterministic,
    kDecision,
    kUtility,
    kMau,
    kMaux,
    kEquation,
    kCast,
    kDeMorgan,
    kNoisyMax,
    kNoisyAdder,
    // children of node elements
    kNodeParents,
    kState,
    kNodeProperty,
    kProbabilities,
    kResultingStates,
    kUtilities,
    kMauWeights,
    kExpression,
    kDefinition,
    kDiscretization,
    kInterval,
    kBaseline,
    kPWeights,
    kNWeights,
    kPriorBelief,
    kGateWeights,
    kGateTypes,
    kStrengths,
    kParameters,
    kDStates,
    kAdderWeights,
    // temporal definitions, children of dynamic
    kTemporalCpt,
    kTemporalDeterministic,
    kTemporalNoisyMax,
    kTemporalNoisyAdder,
    kTemporalDeMorgan,
    kTemporalParents,
    kCount
};
constexpr int kElementCount = static_cast<int>(Element::kCount);

struct ElementRule {
    Element element;
    const char* name;
    // The binding flags: the root warns of unknown content and every other element inherits
    // that, so anything undeclared is a warning and is skipped. (The layout block inside
    // extensions is checked by its own reader.)
    int flags;
};
struct ChildRule {
    Element parent;
    Element child;
    int occurrence;  // IXmlBinding's occurrence codes
};
struct AttributeRule {
    Element element;
    const char* name;
    bool required;
};

// The tree: every element once, in the order of the enum; the children of each element and
// the attributes of each, in declaration order.
extern const ElementRule kElementRules[kElementCount];
extern const ChildRule kChildRules[];
extern const size_t kChildRuleCount;
extern const AttributeRule kAttributeRules[];
extern const size_t kAttributeRuleCount;

inline const char* ElementName(Element element) {
    return kElementRules[static_cast<int>(element)].name;
}

// The eleven node elements: their definition type codes and whether they carry states.
struct NodeKind {
    Element element;
    int typeCode;
    bool hasStates;
    Element temporal;  // the temporal definition element, or kCount when there is none
};
extern const NodeKind kNodeKinds[11];
// The kind of a node element name, or null.
const NodeKind* FindNodeKind(const char* element);

// Value syntax of element text. A number is a decimal form (sign, digits, optional fraction,
// optional exponent) or one of the writer's non-finite texts ("inf", "-inf", "nan", "-nan").
// An item of a number list is one whole number, nothing before or after it.
bool ReadNumberItem(const char* item, double& out);
// An item of an integer list: one whole base-10 integer with optional sign, saturating.
bool ReadIntegerItem(const char* item, int& out);
// The decimal integer at the start of text, after white space, saturating at the ends of the
// 64-bit range; the characters used, 0 when no number starts there.
size_t ReadInt64Prefix(const char* text, std::int64_t& out);
// A whole 64-bit integer item (optional sign and digits, nothing before or after), saturating.
bool ReadInt64Item(const char* item, std::int64_t& out);
// A single number (baseline, priorbelief): white space may come before it, nothing after it,
// not even white space; an empty or white text is no number.
bool ReadSingleNumber(const std::string& text, double& out);

template <size_t N>
bool WordCode(const Word (&words)[N], const char* text, int defaultCode, int& code) {
    if (!text || !*text) {
        code = defaultCode;
        return true;
    }
    for (const Word& word : words) {
        if (std::string(word.text) == text) {
            code = word.code;
            return true;
        }
    }
    return false;
}

template <size_t N>
const char* WordText(const Word (&words)[N], int code) {
    for (const Word& word : words)
        if (word.code == code) return word.text;
    return nullptr;
}

}  // namespace vorne::xkvr
