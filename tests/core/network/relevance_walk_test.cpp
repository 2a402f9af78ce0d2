// The relevance walk of the notifications: which values a change leaves valid (d-separation
// given the evidence, decisions never passed through, utilities making decisions stale), and
// that the walk and the evidence checks run to their end on very deep graphs with a small
// stack. The definitions are doubles with real tables; the values are the engine's own.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "vorne.h"

namespace {

// These codes do two jobs: the graph below passes them to AddNode, and ScopedDoubles registers its
// doubles under them, so both must go on using the same three.
constexpr int kChance = 18;
constexpr int kDecision = 17;
constexpr int kUtility = 8;

// Two outcomes, "no" and "yes"; a table over the parents (two outcomes each) and itself,
// uniform, or a copy of the first parent when made by the copying variant.
template <int Code, bool Copying = false>
class TableDouble : public KVR_nodeDefinition {
  public:
    TableDouble(int handle, KVR_network* net) : KVR_nodeDefinition(handle, net) {
        names_.Add("no");
        names_.Add("yes");
        Reshape(0);
    }
    // The table is copied as it stands, while the name list starts out empty and is filled again.
    // Both constructors therefore have to add the same two names in the same order.
    TableDouble(const TableDouble& other) : KVR_nodeDefinition(other), table_(other.table_) {
        names_.Add("no");
        names_.Add("yes");
    }
    int GetType() const override { return Code; }
    const char* GetTypeName() const override { return KVR_typeFactory::TypeName(Code); }
    // The table is sized from the network's parent count and not from the argument, so this counts
    // on the new parent being in the list already. RemoveParent takes one off because it counts on
    // the leaving parent still being there.
    int AddParent(int) override {
        Reshape(GetNetwork()->NumberOfParents(GetHandle()));
        return 0;
    }
    int RemoveParent(int) override {
        Reshape(GetNetwork()->NumberOfParents(GetHandle()) - 1);
        return 0;
    }
    int GetNumberOfOutcomes() override { return 2; }
    KVR_idArray* GetOutcomesNames() override { return &names_; }
    int GetDefinitionMatrix(KVR_Dmatrix** out) override {
        *out = &table_;
        return 0;
    }

  private:
    // Gives the table one dimension of size 2 per parent plus one for the node itself, so
    // 2^(parents + 1) cells, and writes them all anew. With one parent the copying variant gets 1,
    // 0, 0, 1: cell 2 has own = 0 and first = 2 / 2 = 1, which differ, so it holds 0.
    void Reshape(int parents) {
        KVR_intArray sizes;
        for (int i = 0; i <= parents; ++i) sizes.Add(2);
        table_.Setup(sizes);
        for (int i = 0; i < table_.GetNumberOfItems(); ++i) {
            // Cell order: the first parent varies slowest, the own outcome fastest.
            int own = i % 2;
            // Half the cell count is the stride of the first parent: with two parents there are 8
            // cells, and cells 4 to 7 belong to its second outcome. Without parents the copying
            // variant stays uniform too, which leaves a root free to take either outcome.
            int first = parents > 0 ? i / (table_.GetNumberOfItems() / 2) : own;
            table_[i] = Copying && parents > 0 ? (own == first ? 1.0 : 0.0) : 0.5;
        }
    }
    KVR_Dmatrix table_;
    KVR_idArray names_{false};
};

// The doubles in the factory for the life of the object (values stay the engine's).
class ScopedDoubles {
  public:
    // Has to exist before the nodes are added, since the factory makes their definitions. The
    // copying flag concerns chance nodes alone; decisions and utilities stay uniform in both
    // settings.
    explicit ScopedDoubles(bool copying) {
        if (copying)
            Put(kChance, &MakeDefinitionOf<TableDouble<kChance, true>>,
                &CopyDefinitionOf<TableDouble<kChance, true>>);
        else
            Put(kChance, &MakeDefinitionOf<TableDouble<kChance>>,
                &CopyDefinitionOf<TableDouble<kChance>>);
        Put(kDecision, &MakeDefinitionOf<TableDouble<kDecision>>,
            &CopyDefinitionOf<TableDouble<kDecision>>);
        Put(kUtility, &MakeDefinitionOf<TableDouble<kUtility>>,
            &CopyDefinitionOf<TableDouble<kUtility>>);
    }
    // The three codes differ, so the order in which the former makers go back does not matter.
    ~ScopedDoubles() {
        for (const Saved& s : saved_) KVR_typeFactory::RegisterDefinition(s.code, s.make, s.copy);
    }
    // A copy would hold the same saved makers and register them a second time at the end of its
    // own life.
    ScopedDoubles(const ScopedDoubles&) = delete;
    ScopedDoubles& operator=(const ScopedDoubles&) = delete;

  private:
    struct Saved {
        int code;
        KVR_definitionMaker make;
        KVR_definitionCopier copy;
    };
    // The last two arguments receive the maker and copier registered until now, which the
    // destructor needs to put them back.
    void Put(int code, KVR_definitionMaker make, KVR_definitionCopier copy) {
        Saved s{code, nullptr, nullptr};
        KVR_typeFactory::RegisterDefinition(code, make, copy, &s.make, &s.copy);
        saved_.push_back(s);
    }
    std::vector<Saved> saved_;
};

// Splits at white space; an empty text gives no words, which is how a case says that nothing is
// observed.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Nodes by name: a name starting with D is a decision, with U a utility, any other a chance
// node; every node gets two outcomes.
class Graph {
  public:
    // Each word must have the form parent>child. Nodes are made at their first mention, so "P>U
    // D>U" adds P, U and D in that order.
    explicit Graph(const std::string& arcs) {
        for (const std::string& arc : Words(arcs)) {
            size_t gt = arc.find('>');
            int parent = Node(arc.substr(0, gt));
            int child = Node(arc.substr(gt + 1));
            EXPECT_EQ(0, net.AddArc(parent, child)) << arc;
        }
    }
    // Looks the name up and adds a node when it is new. A misspelt name in a case therefore
    // creates an extra node and raises no error here.
    int Node(const std::string& name) {
        auto found = handles.find(name);
        if (found != handles.end()) return found->second;
        int type = name[0] == 'D' ? kDecision : name[0] == 'U' ? kUtility : kChance;
        int h = net.AddNode(type, name.c_str());
        handles[name] = h;
        return h;
    }
    KVR_nodeValue* Value(const std::string& name) { return net.GetNode(Node(name))->GetValue(); }
    // Adds the valid bit to the flags already there, so evidence set earlier stays recorded.
    void MarkAllValid() {
        for (auto& [name, h] : handles) {
            KVR_nodeValue* v = net.GetNode(h)->GetValue();
            v->SetValueFlags(v->GetValueFlags() | KVR_nodeValue::kValid);
        }
    }
    // The map is walked in name order, so the expected lists must be written sorted, as in "D D2 P
    // U".
    std::string Invalid() {
        std::string out;
        for (auto& [name, h] : handles)
            if (!(net.GetNode(h)->GetValue()->GetValueFlags() & KVR_nodeValue::kValid))
                out += (out.empty() ? "" : " ") + name;
        return out;
    }

    KVR_network net;
    std::map<std::string, int> handles;
};

// Each case sets its evidence, marks the values valid, makes one change and compares the names
// that lost the mark. In "collider with evidence" the change at P reaches the observed R, which
// opens the way up to Q; R itself is observed and stays valid, leaving "P Q".
TEST(RelevanceWalk, AChangeInvalidatesExactlyTheValuesItCanAffect) {
    ScopedDoubles doubles(false);
    struct Case {
        const char* what;
        const char* arcs;
        const char* observed;
        const char* change;  // "table X", "observe X", "clear X", "arc X>Y"
        const char* invalid;
    } cases[] = {
        {"chain from the top", "P>Q Q>R", "", "table P", "P Q R"},
        {"chain from the bottom", "P>Q Q>R", "", "table R", "R"},
        {"chain blocked by evidence", "P>Q Q>R", "Q", "table P", "P"},
        {"collider with evidence", "P>R Q>R", "R", "table P", "P Q"},
        {"collider without evidence", "P>R Q>R", "", "table P", "P R"},
        {"evidence below opens the way up", "P>Q Q>R", "R", "table P", "P Q"},
        {"new evidence on the top", "A>P P>Q Q>R", "", "observe P", "A Q R"},
        {"new evidence blocked below", "P>Q Q>R", "Q", "observe P", ""},
        {"cleared evidence", "P>Q Q>R", "Q", "clear Q", "P Q R"},
        {"new arc", "P>X Q>Y", "", "arc P>Q", "Q Y"},
        {"a decision is not passed down", "P>D D>R", "", "table P", "P"},
        {"a decision goes stale from below", "D>R", "", "observe R", "D"},
        {"a decision is not passed up", "A>D D>R", "", "observe R", "D"},
        {"utilities make every decision stale", "P>U D>U Q>D2", "", "table P", "D D2 P U"},
        {"a utility downstream of evidence", "P>Q Q>U D>X", "", "observe P", "D Q U"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Graph g(k.arcs);
        // Evidence comes before MarkAllValid because setting it invalidates values itself, which
        // would mix with the effect of the change under test.
        for (const std::string& name : Words(k.observed))
            ASSERT_EQ(0, g.Value(name)->SetEvidence(1));
        std::vector<std::string> change = Words(k.change);
        // The nodes a change names are looked up before the marking: one created afterwards would
        // lack the valid bit and show up as invalidated.
        if (change[0] == "arc") {
            size_t gt = change[1].find('>');
            g.Node(change[1].substr(0, gt));
            g.Node(change[1].substr(gt + 1));
        } else {
            g.Node(change[1]);
        }
        g.MarkAllValid();
        // No number is altered here; the notification alone has to start the walk.
        if (change[0] == "table") {
            EXPECT_EQ(0, g.net.OnNodeChanged(g.Node(change[1]), KVR_network::kEventNumbersChanged));
        } else if (change[0] == "observe") {
            EXPECT_EQ(0, g.Value(change[1])->SetEvidence(1));
        } else if (change[0] == "clear") {
            EXPECT_EQ(0, g.Value(change[1])->ClearEvidence());
        } else {
            size_t gt = change[1].find('>');
            EXPECT_EQ(
                0, g.net.AddArc(g.Node(change[1].substr(0, gt)), g.Node(change[1].substr(gt + 1))));
        }
        EXPECT_EQ(k.invalid, g.Invalid());
        for (auto& [name, h] : g.handles) EXPECT_EQ(0, g.net.GetEntry(h)->flags & 0x200) << name;
    }
}

// With the relevance flags at 0, a new arc, new evidence and a changed table all leave the valid
// marks in place, so the list of invalid names is empty.
TEST(RelevanceWalk, RelevanceOffLeavesEveryFlag) {
    ScopedDoubles doubles(false);
    Graph g("P>Q Q>R");
    g.net.SetRelevanceFlags(0);
    g.MarkAllValid();
    EXPECT_EQ(0, g.net.AddArc(g.Node("P"), g.Node("R")));
    EXPECT_EQ(0, g.Value("P")->SetEvidence(0));
    EXPECT_EQ(0, g.net.OnNodeChanged(g.Node("P"), KVR_network::kEventNumbersChanged));
    EXPECT_EQ("", g.Invalid());
}

// Runs body on a thread whose stack is 256 KB, as a host's worker thread might have.
void OnSmallStack(const std::function<void()>& body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer that
    // pthread_create takes; the body travels through the void pointer.
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(0,
              pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)));
    // The body refers to locals of the caller, so this thread has to wait here until the other one
    // has finished with them.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(RelevanceWalk, DeepChainsRunToTheirEndOnASmallStack) {
    // Each node copies its parent's outcome, so evidence at either end forces every node.
    ScopedDoubles doubles(true);
    constexpr int kLength = 100000;
    KVR_network net;
    std::vector<int> chain;
    bool built = true;
    // The results start at -1, which no expectation below accepts, so a body that stops early
    // cannot pass.
    int topAfterBottom = -1;
    int bottomAfterTop = -1;
    int stillValid = -1;
    // The body records results and the checks follow after the join. Building the chain runs on
    // the small stack as well, including what AddArc does at each new link.
    OnSmallStack([&] {
        for (int i = 0; i < kLength && built; ++i) {
            chain.push_back(net.AddNode(kChance, nullptr));
            if (i > 0) built = net.AddArc(chain[i - 1], chain[i]) == 0;
        }
        if (!built) return;
        // Nothing is observed yet, so the change at the front must reach the far end, and the
        // count of values still valid must be 0.
        net.OnNodeChanged(chain.front(), KVR_network::kEventNumbersChanged);
        stillValid = 0;
        for (int h : chain)
            if (net.GetNode(h)->GetValue()->GetValueFlags() & KVR_nodeValue::kValid) ++stillValid;
        net.GetNode(chain.front())->GetValue()->SetEvidence(1);
        bottomAfterTop = net.GetNode(chain.back())->GetValue()->GetEvidence();
        // The first evidence has to go before the opposite end is set to 0: with copying tables,
        // outcome 1 at the front and 0 at the back contradict each other.
        net.GetNode(chain.front())->GetValue()->ClearEvidence();
        net.GetNode(chain.back())->GetValue()->SetEvidence(0);
        topAfterBottom = net.GetNode(chain.front())->GetValue()->GetEvidence();
    });
    ASSERT_TRUE(built);
    EXPECT_EQ(0, stillValid);
    EXPECT_EQ(1, bottomAfterTop);  // derived down the whole chain
    EXPECT_EQ(0, topAfterBottom);  // and up it
    // The front was cleared and then got its outcome from the far end, so it must be flagged as
    // derived evidence.
    EXPECT_NE(0, net.GetNode(chain.front())->GetValue()->GetValueFlags() &
                     KVR_nodeValue::kPropagatedEvidence);
}

}  // namespace
