// XmlNetworkSaver: the writer of the engine's XML model format. It writes a whole network in
// the order the reader takes it in one pass (nodes after their parents; costs, the temporal
// part, cases and the layout block after the nodes they name), leaves out what the reader
// would take as a default, and lets each definition pick the routine for its element through
// NodeDefVisitor. The content of the extensions element comes from an IXmlWriterExtension, by
// default the layout-block writer. It only reads the network.
#pragma once

#include <string>

#include "core/base/int_array.h"
#include "formats/xml/xml_writer.h"

class KVR_cast;
class KVR_cpt;
class KVR_demorgan;
class KVR_doubleArray;
class KVR_equation;
class KVR_evidenceCase;
class KVR_list;
class KVR_mau;
class KVR_network;
class KVR_node;
class KVR_nodeDefinition;
class KVR_noisyAdder;
class KVR_noisyMAX;
class KVR_table;
class KVR_truthTable;
class KVR_userProperties;

// Writes the network as an XML model file. extension: null for the engine's own layout block,
// NoLayoutHandler() for none, else the caller's IXmlWriterExtension (not deleted). False, with
// nothing written, for a network holding a node the format cannot carry (logged, -103); false
// when the file cannot be opened or a write or the close failed.
bool SaveXkvrFile(const char* path, KVR_network* network, void* extension);

// One visit per definition kind that has an element in the format; Dispatch picks it by the
// definition's type code.
class NodeDefVisitor {
  public:
    virtual void VisitMau(KVR_mau& definition) = 0;
    virtual void VisitUtility(KVR_table& definition) = 0;
    virtual void VisitDecision(KVR_list& definition) = 0;
    virtual void VisitEquation(KVR_equation& definition) = 0;
    virtual void VisitDemorgan(KVR_demorgan& definition) = 0;
    virtual void VisitCast(KVR_cast& definition) = 0;
    virtual void VisitNoisyAdder(KVR_noisyAdder& definition) = 0;
    virtual void VisitNoisyMax(KVR_noisyMAX& definition) = 0;
    virtual void VisitDeterministic(KVR_truthTable& definition) = 0;
    virtual void VisitCpt(KVR_cpt& definition) = 0;
    // Never dispatched: a kind without an element has nothing to write.
    virtual void VisitOther(KVR_nodeDefinition&) {}
    virtual ~NodeDefVisitor() = default;

    // False, and nothing visited, for a definition whose kind has no element.
    bool Dispatch(KVR_nodeDefinition& definition);
    // Whether Dispatch would visit the definition.
    static bool HasElement(KVR_nodeDefinition& definition);

  private:
    static bool Route(KVR_nodeDefinition& definition, NodeDefVisitor* visitor);
};

class XmlNetworkSaver : public XmlWriter, public NodeDefVisitor {
  public:
    XmlNetworkSaver() = default;

    // The whole document, after Open.
    void WriteNetwork(KVR_network& network, IXmlWriterExtension* extension);

    void VisitMau(KVR_mau& definition) override;
    void VisitUtility(KVR_table& definition) override;
    void VisitDecision(KVR_list& definition) override;
    void VisitEquation(KVR_equation& definition) override;
    void VisitDemorgan(KVR_demorgan& definition) override;
    void VisitCast(KVR_cast& definition) override;
    void VisitNoisyAdder(KVR_noisyAdder& definition) override;
    void VisitNoisyMax(KVR_noisyMAX& definition) override;
    void VisitDeterministic(KVR_truthTable& definition) override;
    void VisitCpt(KVR_cpt& definition) override;

    // The first node (ascending handles) that the format cannot carry, or -1: a kind without
    // an element, or a multi-attribute utility whose expression table has no cell (the reader
    // needs at least one expression).
    static int FindUnsavableNode(const KVR_network& network);

  private:
    void WriteProperties(const KVR_userProperties& properties);
    void WriteAlgorithmParameters();
    void WriteNodes();
    void WriteDynamic();
    void WriteObservationCosts();
    void WriteCases();
    void WriteCase(const KVR_evidenceCase& evidenceCase);
    void WriteEvidence(const KVR_evidenceCase& evidenceCase, int record);

    // The start of a node element: the name kept for its end tag, the node's attributes
    // (normal mode), the start tag, the states (normal mode, kinds with states) and parents.
    void OpenNodeElement(const char* name, KVR_nodeDefinition& definition, bool hasStates);
    void WriteStates(KVR_node& node, KVR_nodeDefinition& definition);
    void WriteParents(KVR_nodeDefinition& definition);
    void WriteIdList(const char* name, const KVR_intArray& handles);
    void WriteIntList(const char* name, const KVR_intArray& values);
    void WriteDoubles(const char* name, const KVR_doubleArray& values);
    void WriteNumber(const char* name, double value);
    void WriteDefinitionItems(const char* name, KVR_nodeDefinition& definition);
    // The parents of the definition in its own network: a temporal definition has the static
    // and the temporal ones.
    static int ParentCount(const KVR_nodeDefinition& definition);

    KVR_network* network_ = nullptr;
    // The network's nodes in topological order, taken once per document.
    KVR_intArray order_;
    IXmlWriterExtension* extension_ = nullptr;
    std::string currentElement_;
    bool temporalMode_ = false;
    KVR_intArray temporalParents_;
    KVR_nodeDefinition* plateDefinition_ = nullptr;
};
