// The MARLO layout block as its reader and writer share it: the element `marlo` inside the
// extensions element of the engine's XML model files, with the names of its elements and
// attributes, the fault-name format words, and the syntax of its colours and rectangles. The
// block never creates nodes; it names nodes declared earlier in the same file.
#pragma once

#include <cstdint>
#include <string>

#include "formats/xml/xkvr/xkvr_format.h"

class KVR_rectangle;

namespace vorne::layout {

// The version a writer writes and a reader accepts at most.
constexpr char kVersion[] = "1.0";
// The application text of the writer: the product word and the date of its build.
constexpr char kApp[] = "VORNE Nov  3 2009";
constexpr char kFontName[] = "MS Sans Serif";
constexpr int kObjectFontSize = 8;
constexpr int kTextBoxFontSize = 10;
constexpr char kTextBoxFontColor[] = "000000";

// Element names.
constexpr char kTagMarlo[] = "marlo";
constexpr char kTagComment[] = "comment";
constexpr char kTagNode[] = "node";
constexpr char kTagSubmodel[] = "submodel";
constexpr char kTagTextBox[] = "textbox";
constexpr char kTagPosition[] = "position";
constexpr char kTagWindow[] = "window";
constexpr char kTagArcComment[] = "arccomment";
constexpr char kTagArcFormat[] = "arcformat";
constexpr char kTagDefComment[] = "defcomment";
constexpr char kTagCostComment[] = "costcomment";
constexpr char kTagName[] = "name";
constexpr char kTagCaption[] = "caption";
constexpr char kTagFont[] = "font";
constexpr char kTagOutline[] = "outline";
constexpr char kTagInterior[] = "interior";
constexpr char kTagBarChart[] = "barchart";
constexpr char kTagState[] = "state";
constexpr char kTagLink[] = "link";
constexpr char kTagFix[] = "fix";
constexpr char kTagQuestion[] = "question";
constexpr char kTagDiagAutoFormat[] = "diagautoformat";
constexpr char kTagQualColors[] = "qualcolors";
constexpr char kTagPlate[] = "plate";

// Attribute names.
constexpr char kAttrVersion[] = "version";
constexpr char kAttrName[] = "name";
constexpr char kAttrApp[] = "app";
constexpr char kAttrFaultNameFormat[] = "faultnameformat";
constexpr char kAttrArcColor[] = "arccolor";
constexpr char kAttrCostArcColor[] = "costarccolor";
constexpr char kAttrArcWidth[] = "arcwidth";
constexpr char kAttrCostArcWidth[] = "costarcwidth";
constexpr char kAttrId[] = "id";
constexpr char kAttrParent[] = "parent";
constexpr char kAttrChild[] = "child";
constexpr char kAttrOrder[] = "order";
constexpr char kAttrCost[] = "cost";
constexpr char kAttrWidth[] = "width";
constexpr char kAttrColor[] = "color";
constexpr char kAttrTarget[] = "target";
constexpr char kAttrTargetNr[] = "targetnr";
constexpr char kAttrObservation[] = "observation";
constexpr char kAttrObservationNr[] = "observationnr";
constexpr char kAttrAuxiliary[] = "auxiliary";
constexpr char kAttrLeft[] = "left";
constexpr char kAttrCenter[] = "center";
constexpr char kAttrRight[] = "right";
constexpr char kAttrBlend[] = "blend";
constexpr char kAttrLeftWidth[] = "leftwidth";
constexpr char kAttrRightWidth[] = "rightwidth";
constexpr char kAttrGlobalId[] = "globalid";
constexpr char kAttrFaultName[] = "faultname";
constexpr char kAttrTitle[] = "title";
constexpr char kAttrPath[] = "path";
constexpr char kAttrRow[] = "row";
constexpr char kAttrCol[] = "col";
constexpr char kAttrActive[] = "active";
constexpr char kAttrHeight[] = "height";
constexpr char kAttrSize[] = "size";
constexpr char kAttrBold[] = "bold";
constexpr char kAttrItalic[] = "italic";
constexpr char kAttrAlign[] = "align";

// Fault-name formats (showAs): the network's default is "nodestate", a node's "inherit", which
// only a node may carry (it takes the network's format).
constexpr xkvr::Word kFaultNameFormatWords[] = {
    {"user", 0}, {"node", 1}, {"state", 2}, {"nodestate", 3}, {"inherit", 4}};
constexpr int kUserFormat = 0;
constexpr int kNodeStateFormat = 3;
constexpr int kInheritFormat = 4;

// What a record of the reader starts with before the block's elements fill it.
constexpr int kDefaultInteriorColor = 0xF7F6E5;
constexpr int kDefaultOutlineWidth = 1;

// A colour word of the engine (0x00BBGGRR, red in the low byte) as six lower-case digits
// rrggbb; the high byte is dropped.
std::string ColorText(int colorWord);
// Exactly six hexadecimal digits of either case, nothing else (no sign, blank or "0x"): true
// and the colour word.
bool ParseColorText(const std::string& text, int& colorWord);

// The edges x1 y1 x2 y2 of a rectangle kept as centre and size: x1 = cx - w / 2, truncating,
// and x2 = x1 + w. In 64 bits, so that no int rectangle overflows on its way out.
struct Edges {
    std::int64_t x1, y1, x2, y2;
};
Edges EdgesOf(const KVR_rectangle& rect);
// The edges as element text: four decimal numbers separated by single blanks.
std::string EdgesText(const Edges& edges);
// Centre and size from two edges in either order: the centre by floor division, so that the
// writer's truncated half comes back to the same centre for negative centres too, and every
// value clamped to the int range.
void RectangleFromEdges(const Edges& edges, KVR_rectangle& rect);

}  // namespace vorne::layout
