// XmlMarloSaver: the writer of the MARLO layout block, the default content of the extensions
// element of the engine's XML model files. It walks the submodel tree from the main submodel
// and writes where and how each submodel, node and text box is drawn, the names and comments,
// the per-outcome diagnostic texts and the document links. It only reads the network.
#pragma once

#include <memory>
#include <vector>

#include "formats/xml/xml_writer.h"

class KVR_documentation;
class KVR_header;
class KVR_network;
class KVR_node;
class KVR_rectangle;
class KVR_screenInfo;
class KVR_submodel;

class XmlMarloSaver : public IXmlWriterExtension {
  public:
    explicit XmlMarloSaver(KVR_network* network);

    // The whole marlo element at the writer's current position.
    void Write(IXmlWriter& writer) override;

  private:
    // The children of each submodel and the nodes directly in it, by submodel index, each in
    // the order the submodel handler lists them; gathered in one pass over each table.
    struct Tree {
        std::vector<std::vector<int>> submodels;
        std::vector<std::vector<int>> nodes;
    };
    Tree GatherTree() const;
    // Depth first without recursion: a network may nest its submodels as deep as it likes.
    void WriteSubmodelTree(const Tree& tree);
    void OpenSubmodel(const KVR_submodel& submodel);
    // The nodes and text boxes of one submodel, after its child submodels.
    void WriteSubmodelLeaves(const Tree& tree, int handle);
    void WriteGraphObject(const KVR_header& header, const KVR_screenInfo& screen);
    void WriteNode(KVR_node& node);
    void WriteStates(KVR_node& node);
    void WriteLinks(const KVR_documentation& documentation);
    void WriteTextBox(const char* text, const KVR_rectangle& rect);
    void WritePosition(const char* name, const KVR_rectangle& rect);
    // The text with the control escapes, or nothing when it is empty.
    void WriteTextIfAny(const char* name, const char* text);
    void WritePlate();

    KVR_network* network_;
    int rootSubmodel_ = -1;
    IXmlWriter* writer_ = nullptr;
};

// A new saver bound to the network.
std::unique_ptr<IXmlWriterExtension> CreateXmlMarloSaver(KVR_network* network);
