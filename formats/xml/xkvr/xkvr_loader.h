// XmlNetLoader: the reader of the engine's XML model format (.xkvr, .qkvr). It builds the
// format's element tree as bindings whose handlers are its own members, parses the file through
// the XML reading layer and fills the network in document order: a node is created when its
// element starts and completed (arcs, outcomes, numbers) when it ends, so every reference in the
// file (parent, cost, temporal element, case, layout block) reaches only nodes read before it.
// The first fatal report ends the load; what was built until then stays in the network.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/double_array.h"
#include "definitions/equation/equation.h"
#include "formats/xml/xkvr/xkvr_format.h"
#include "formats/xml/xml_binding.h"
#include "formats/xml/xml_error_handler.h"
#include "formats/xml/xml_reader.h"

class KVR_evidenceCase;
class KVR_network;
class KVR_nodeDefinition;

// The layout-block handler of a read (NoLayoutHandler, xkvr_format.h): null asks for the
// engine's own layout-block reader, NoLayoutHandler() for none, and any other value is the
// caller's own root binding (an XmlBinding) for the content of the extensions element.
// True when the whole file was read without a fatal error; every failure has been logged.
bool LoadXkvrFile(const char* path, KVR_network* network, void* extension);

class XmlNetLoader : public XmlReader, public XmlErrorHandler {
  public:
    class Binding;
    class NodeBinding;
    using Handler = void (XmlNetLoader::*)(IXmlReader&);
    // The end setter of a node kind: applies the collections to the node's definition.
    using Setter = void (XmlNetLoader::*)();

    // The largest reservation a list of numbers makes before its first item: a file's counts
    // say how large a table should be, and only the items that arrive may grow a list further.
    static constexpr std::int64_t kMaxReservedItems = 65536;
    // The reservation of every list but a CPT's probabilities.
    static constexpr std::int64_t kDefaultReservedItems = 4096;

    XmlNetLoader();
    ~XmlNetLoader() override;

    // extension, when not null, becomes the one child of the extensions element.
    bool Load(const char* path, KVR_network* network, XmlBinding* extension);

    // The nodes created by this load, by the identifier the network gave each (a replaced
    // invalid identifier is found only under its replacement). Only grows during a load.
    const std::map<std::string, int>& GetNodeHandles() const { return nodeHandles_; }
    // -1 for an identifier of no node read so far.
    int FindNodeHandle(const std::string& id) const;

  private:
    // ---- binding tree, loader and nodes ----
    void BuildBindings(XmlBinding* extension);
    Binding* MakeBinding(vorne::xkvr::Element element);
    void ReleaseBindings();
    // The reader's fatal error (message + ": '" + value + "'" for the second form).
    void Fail(const std::string& message);
    void ReportBindingError(const std::string& message, const std::string& value);
    void ReportListError(const char* what, size_t itemsBefore);
    bool ParseDoubleToken(std::vector<double>& list);
    bool ParseIntToken(std::vector<int>& list);
    // Normal arcs (kind 0) or cost arcs (kind 1) from each collected parent to currentNode_;
    // "AddArc failed" at the first refusal.
    bool AddParentArcs(int arcKind);
    void ClearParents();

    void OnRootStart(IXmlReader& reader);
    void OnPropertyStart(IXmlReader& reader);
    void OnNetworkPropertyEnd(IXmlReader& reader);
    void OnNodePropertyEnd(IXmlReader& reader);
    void CreateNode(IXmlReader& reader, int typeCode);
    void OnStateStart(IXmlReader& reader);
    void OnParentsText(IXmlReader& reader);
    bool FinishNodeHeader(bool hasStates);

    // ---- definitions ----
    void PrepareDefinition();
    bool ReadNoisyAdderFunction(IXmlReader& reader);
    void OnDoubleListStart(IXmlReader& reader);
    void OnDoubleListText(IXmlReader& reader);
    void OnDoubleListEnd(IXmlReader& reader);
    void OnResultingStatesText(IXmlReader& reader);
    // The end of an expression of a maux and of an equation's definition: the text is checked
    // here and kept as text; the end setter parses it again for the definition.
    void OnExpressionText(IXmlReader& reader);
    void OnEquationDefinitionStart(IXmlReader& reader);
    void OnIntervalStart(IXmlReader& reader);
    void OnBaselineEnd(IXmlReader& reader);
    void OnPositiveWeightsText(IXmlReader& reader);
    void OnNegativeWeightsText(IXmlReader& reader);
    void OnPriorBeliefEnd(IXmlReader& reader);
    void OnDemorganWeightsText(IXmlReader& reader);
    void OnDemorganTypesText(IXmlReader& reader);
    void OnStrengthsText(IXmlReader& reader);
    void OnParametersText(IXmlReader& reader);
    void OnDistinguishedStatesText(IXmlReader& reader);
    void OnNoisyAdderWeightsText(IXmlReader& reader);

    void SetProbabilities();
    void SetResultingStates();
    void SetUtilities();
    void SetWeights();
    void SetExpressions();
    void SetEquation();
    void SetCastDefinition();
    void SetDemorganDefinition();
    void SetNoisyMaxDefinition();
    void SetNoisyAdderDefinition();
    // The apply steps shared with the temporal definitions. outcomes is the definition whose
    // outcome identifiers the resulting states name.
    bool ApplyProbabilities(KVR_nodeDefinition& definition);
    bool ApplyResultingStates(KVR_nodeDefinition& definition, KVR_nodeDefinition& outcomes);
    bool ApplyDemorganDefinition(KVR_nodeDefinition& definition);
    bool ApplyNoisyMaxDefinition(KVR_nodeDefinition& definition);
    bool ApplyNoisyAdderDefinition(KVR_nodeDefinition& definition);
    bool ApplyNoisyParameters(KVR_nodeDefinition& definition);

    // ---- costs, temporal part, cases and EPIS ----
    void OnEpisStart(IXmlReader& reader);
    void OnObservationCostNodeStart(IXmlReader& reader);
    void OnCostText(IXmlReader& reader);
    void OnObservationCostNodeEnd(IXmlReader& reader);
    void OnDynamicStart(IXmlReader& reader);
    void OnDynamicEnd(IXmlReader& reader);
    void OnTemporalDefinitionStart(IXmlReader& reader);
    void OnTemporalCptEnd(IXmlReader& reader);
    void OnTemporalDeterministicEnd(IXmlReader& reader);
    void OnTemporalNoisyMaxEnd(IXmlReader& reader);
    void OnTemporalNoisyAdderEnd(IXmlReader& reader);
    void OnTemporalDemorganEnd(IXmlReader& reader);
    // The common end of the temporal elements: arcs, the temporal definition, then the apply
    // step of the element's kind (a definition type code).
    void FinishTemporalDefinition(int elementType);
    bool IsEquationNode(int handle) const;
    void OnCaseStart(IXmlReader& reader);
    void OnCaseDescriptionEnd(IXmlReader& reader);
    void OnEvidenceStart(IXmlReader& reader);
    void OnCaseTargetStart(IXmlReader& reader);
    // A case time: a 64-bit integer read by the rules of the reader's integer getter.
    bool GetInt64Attribute(IXmlReader& reader, const char* name, std::int64_t& value);

    KVR_network* network_ = nullptr;
    int currentNode_ = -1;
    int temporalOrder_ = 1;
    KVR_nodeDefinition* currentDefinition_ = nullptr;
    KVR_evidenceCase* currentCase_ = nullptr;
    std::vector<std::string> stateIds_;
    // The same identifiers and handles as sets: a file may give a node any number of states
    // and parents, and each new one is checked against all before it.
    std::set<std::string> stateIdSet_;
    std::set<int> parentSet_;
    std::vector<std::string> stateLabels_;
    std::vector<int> parentHandles_;
    std::vector<double> numberList_;
    KVR_doubleArray numbers_;
    std::string propertyId_;
    // Resulting-state identifiers by first appearance, resolved once each at the node's end.
    std::map<std::string, int> resultingStateIndex_;
    std::vector<int> resultingStates_;
    std::vector<double> positiveWeights_;
    std::vector<double> negativeWeights_;
    double baseline_ = -1.0;
    std::vector<double> gateWeights_;
    std::vector<int> parentTypes_;
    double priorBelief_ = -1.0;
    std::vector<int> strengths_;
    std::vector<double> parameters_;
    std::vector<int> distinguishedStates_;
    std::vector<double> adderWeights_;
    int adderFunction_ = 0;
    std::vector<std::string> expressions_;
    // The record SetDiscIntervals takes: a state identifier and its upper bound.
    using IntervalRecord = KVR_discInterval;
    std::vector<IntervalRecord> intervals_;
    int sliceCount_ = 0;
    int defaultState_ = -1;
    std::vector<int> faultStates_;

    std::vector<std::unique_ptr<Binding>> bindings_;
    std::map<std::string, int> nodeHandles_;
};

// A binding of the loader: its element's events go to members of the loader.
class XmlNetLoader::Binding : public XmlHandler<XmlNetLoader> {
  public:
    Binding(XmlNetLoader* loader, const char* name, int flags, Handler onStart, Handler onEnd,
            Handler onText)
        : XmlHandler<XmlNetLoader>(loader, name, flags, onStart, onEnd, onText) {}
};

// The binding of one kind of node element: the node is created at the start and completed at
// the end by the kind's setter (none for a decision).
class XmlNetLoader::NodeBinding : public XmlNetLoader::Binding {
  public:
    NodeBinding(XmlNetLoader* loader, const char* name, int flags, int typeCode, bool hasStates,
                Setter setter)
        : Binding(loader, name, flags, nullptr, nullptr, nullptr),
          loader_(loader),
          typeCode_(typeCode),
          hasStates_(hasStates),
          setter_(setter) {}

    void OnStart(IXmlReader& reader) override { loader_->CreateNode(reader, typeCode_); }
    void OnEnd(IXmlReader& reader) override;

  private:
    XmlNetLoader* loader_;
    int typeCode_;
    bool hasStates_;
    Setter setter_;
};
