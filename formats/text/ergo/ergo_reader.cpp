// The reading side of KVR_ergoSpeaker. The file is a stream of words in a fixed order, so the
// reader is a sequence of parts, each reading one count or list per node in file order. Every
// count that decides how much is made (nodes, states, table cells) is checked against the
// file's size or the table limit before anything is allocated.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/identifier.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/tables/dmatrix.h"
#include "definitions/ci/noisy_max.h"
#include "formats/regular_file.h"
#include "formats/text/ergo/ergo_speaker.h"

using Lex = KVR_lexicalAnalizer;

namespace {

constexpr int kProbabilities = 1;
constexpr int kNames = 2;
constexpr int kLabels = 3;
constexpr int kCenters = 4;


double Clamped(double x) {
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

bool IsSlash(const KVR_token& token) {
    return token.text && std::strcmp(token.text, "/") == 0;
}

}  // namespace

int KVR_ergoSpeaker::ReadFile(const char* path) {
    if (!network_ || !path) return kOutOfRange;
    if (int status = OpenLexer(path, 2)) return status;
    fileBytes_ = vorne::FileByteCount(path);
    outcomesLeft_ = vorne::kCountedOutcomesFloor + vorne::kCountedOutcomesPerByte * fileBytes_;
    int status = ReadNodes();
    // The lexer cannot get past a character it does not know, so the rest of the file was
    // never read: that is no success.
    if (!status && lexer_->LastScanStatus() == kLexicalError) status = kLexicalError;
    if (!status) CloseLexer();
    return status;
}

int KVR_ergoSpeaker::ReadNodes() {
    int count = 0;
    if (int status = ReadInteger(count)) return status;
    if (count < 0 || count > fileBytes_ / vorne::kMinBytesPerCountedNode) {
        message_ = "ERROR: (\"" + TokenText() + "\") : Invalid number of nodes";
        return ReportError(kOutOfRange, message_.c_str());
    }
    for (int i = 0; i < count; ++i) {
        const int handle = network_->AddNode(kTypeNoisyMax, nullptr);
        if (handle < 0) return ReportError(handle, "ERROR: Couldn't Create Node");
        if (int status = handles_.Add(handle)) return ReportError(status, nullptr);
    }
    if (count == 0) return kNoError;
    if (int status = ReadStateCounts()) return status;
    if (int status = ReadParents()) return status;
    return ReadSections();
}

int KVR_ergoSpeaker::ReadStateCounts() {
    for (int i = 0; i < handles_.NumItems(); ++i) {
        int states = 0;
        if (int status = ReadInteger(states)) return status;
        if (states < 2 || states > outcomesLeft_) {
            message_ = "ERROR: '" + TokenText() + "' : Invalid number of states";
            ReportError(kOutOfRange, message_.c_str());
            states = 2;
        }
        outcomesLeft_ -= states;
        network_->GetNode(handles_[i])->GetDefinition()->SetNumberOfOutcomes(states);
    }
    return kNoError;
}

// The whole part is read before any arc is added: only then is it known whether the file
// numbers its nodes from 0 (some writers do) or from 1.
int KVR_ergoSpeaker::ReadParents() {
    std::vector<std::vector<int>> parents(static_cast<size_t>(handles_.NumItems()));
    bool zeroBased = false;
    for (std::vector<int>& list : parents) {
        int count = 0;
        if (int status = ReadInteger(count)) return status;
        if (count < 0) {
            message_ = "ERROR:'" + TokenText() + "' : Invalid number of parents";
            ReportError(kOutOfRange, message_.c_str());
            count = 0;
        }
        for (int j = 0; j < count; ++j) {
            int number = 0;
            if (int status = ReadInteger(number)) return status;
            list.push_back(number);
            zeroBased = zeroBased || number == 0;
        }
    }
    for (size_t i = 0; i < parents.size(); ++i)
        for (int number : parents[i])
            AddParentArc(handles_[static_cast<int>(i)], number, zeroBased);
    return kNoError;
}

int KVR_ergoSpeaker::AddParentArc(int child, int parentNumber, bool zeroBased) {
    const long long position = zeroBased ? parentNumber : parentNumber - 1LL;
    if (position < 0 || position >= handles_.NumItems()) {
        message_ =
            "ERROR: Couldn't Add Arc From Parent Node (\"" + std::to_string(parentNumber) + "\")";
        return ReportError(kOutOfRange, message_.c_str());
    }
    const int parent = handles_[static_cast<int>(position)];
    const int status = network_->AddArc(parent, child, KVR_network::kNormalArc);
    if (status == kNoError) return kNoError;
    const char* id = network_->GetNode(parent)->GetId();
    message_ = "ERROR: Couldn't Add Arc From Parent Node (\"" + std::string(id ? id : "") + "\")";
    return ReportError(status, message_.c_str());
}

int KVR_ergoSpeaker::SectionCode(const std::string& name) {
    const char* const sections[] = {"Probabilities", "Names", "Labels", "Centers"};
    for (int code = 1; code <= 4; ++code) {
        const char* section = sections[code - 1];
        if (!name.empty() && name.size() <= std::strlen(section) &&
            name.compare(0, name.size(), section, name.size()) == 0)
            return code;
    }
    return 0;
}

// A section header is the five words "/", "*", name, "*", "/". The answer of the read is the
// answer of the last section, so a file without any section fails with nothing logged.
int KVR_ergoSpeaker::ReadSections() {
    int result = kOutOfRange;
    while (true) {
        if (lexer_->NextToken(token_) || !IsSlash(token_)) return result;
        if (ExpectToken(Lex::kPunctuator, "/") || ExpectToken(Lex::kPunctuator, "*") ||
            ExpectToken(Lex::kIdentifier, nullptr))
            return kSyntaxError;
        const std::string name = TokenText();
        const int code = SectionCode(name);
        if (!code) {
            message_ = "ERROR: (\"" + name + "\") : Unknown Section";
            ReportError(kSyntaxError, message_.c_str());
        }
        if (ExpectToken(Lex::kPunctuator, "*") || ExpectToken(Lex::kPunctuator, "/"))
            return kSyntaxError;
        switch (code) {
            case kProbabilities:
                result = ReadProbabilities();
                break;
            case kNames:
                result = ReadNames();
                break;
            case kLabels:
                result = ReadLabels();
                break;
            case kCenters:
                result = ReadCenters();
                break;
            default:
                result = kSyntaxError;
                break;
        }
    }
}

int KVR_ergoSpeaker::ReadProbabilities() {
    for (int i = 0; i < handles_.NumItems(); ++i) {
        const int handle = handles_[i];
        KVR_nodeDefinition* definition = network_->GetNode(handle)->GetDefinition();
        // The size of a full table, saturated just past the largest table there may be.
        long long tableSize = definition->GetNumberOfOutcomes();
        const KVR_intArray* parents = network_->GetParents(handle);
        for (int j = 0; parents && j < parents->NumItems(); ++j) {
            KVR_nodeDefinition* parent = network_->GetNode((*parents)[j])->GetDefinition();
            tableSize = std::min(tableSize * std::max(parent->GetNumberOfOutcomes(), 1),
                                 vorne::kMaxTableCells + 1LL);
        }
        int status = ReadFullTable(handle, tableSize);
        if (status == kNotThisKeyword) {
            // A size of 0: noisy-MAX parameters follow. The node is one unless an earlier
            // Probabilities section made it a CPT.
            KVR_node* node = network_->GetNode(handle);
            node->ChangeType(kTypeNoisyMax);
            definition = node->GetDefinition();
            if (!definition || definition->GetType() != kTypeNoisyMax) return kOutOfRange;
            status = ReadNoisyRows(static_cast<KVR_noisyMAX&>(*definition));
        }
        if (status) return status;
    }
    ReverseStrengthsOfCptParents();
    return kNoError;
}

// kNotThisKeyword, with the size read, when the block holds noisy parameters instead.
int KVR_ergoSpeaker::ReadFullTable(int handle, long long tableSize) {
    int size = 0;
    if (int status = ReadInteger(size)) return status;
    if (size == 0) return kNotThisKeyword;
    KVR_node* node = network_->GetNode(handle);
    const std::string sizeText = TokenText();
    const bool fits = tableSize <= vorne::kMaxTableCells;
    message_ = "ERROR:'" + sizeText + "' : Invalid table size";
    if (!fits) {
        ReportError(kOutOfMemory, message_.c_str());
    } else {
        node->ChangeType(kTypeCpt);
        if (size != tableSize) ReportError(kOutOfRange, message_.c_str());
    }
    // The count the file gives is read, whatever it is, so that the next block starts right;
    // the numbers come from the file, so they cannot outgrow it.
    KVR_doubleArray numbers;
    for (int k = 0; k < size; ++k) {
        double x = 0.0;
        if (int status = ReadNumber(x)) return status;
        if (int status = numbers.Add(x)) return ReportError(status, nullptr);
    }
    if (!fits) return kNoError;
    KVR_nodeDefinition* definition = node->GetDefinition();
    int status = kOutOfRange;
    if (definition && definition->GetType() == kTypeCpt && numbers.NumItems() == tableSize)
        status = definition->SetDefinitionItems(numbers);
    if (status) ReportError(kOutOfRange, "ERROR: Couldn't set probabilities");
    return kNoError;
}

// The leak row first, then for each parent one row per state but its last, each as
// cumulative numbers. The rows not read keep what they hold. The numbers are all read before
// the table is copied, so that the copy costs no more than the file has paid for.
int KVR_ergoSpeaker::ReadNoisyRows(KVR_noisyMAX& noisy) {
    const int n = noisy.GetNumberOfOutcomes();
    const int cells = noisy.GetParameters()->GetNumberOfItems();
    if (n < 1 || cells % n) return kOutOfRange;
    const int rows = cells / n;
    std::vector<int> targets = {rows - 1};
    for (int i = 0; i < noisy.GetNumberOfParents(); ++i) {
        KVR_node* parent = network_->GetNode(noisy.GetBlockParent(i));
        const int states =
            parent && parent->GetDefinition() ? parent->GetDefinition()->GetNumberOfOutcomes() : 0;
        const int offset = noisy.GetParentRowOffset(i);
        for (int state = 0; state + 1 < states; ++state) {
            if (offset + state >= rows - 1) return kOutOfRange;
            targets.push_back(offset + state);
        }
    }
    std::vector<double> read;
    for (size_t r = 0; r < targets.size(); ++r) {
        read.resize(read.size() + static_cast<size_t>(n));
        if (int status = ReadCumulativeRow(n, &read[read.size() - static_cast<size_t>(n)]))
            return status;
    }
    KVR_Dmatrix table(*noisy.GetParameters());
    double* items = table.GetItems().Items();
    for (size_t r = 0; r < targets.size(); ++r)
        std::copy_n(&read[r * static_cast<size_t>(n)], n,
                    items + static_cast<size_t>(targets[r]) * static_cast<size_t>(n));
    for (int k = 0; k < cells; ++k) items[k] = Clamped(items[k]);
    table.Normalize();
    return noisy.SetDefinitionMatrix(table);
}

// The k-th number is the chance that the node is in one of its k highest states.
int KVR_ergoSpeaker::ReadCumulativeRow(int n, double* row) {
    std::vector<double> a(static_cast<size_t>(n), 0.0);  // a[1 .. n-1]
    for (int k = 1; k < n; ++k) {
        double x = 0.0;
        if (int status = ReadNumber(x)) return status;
        a[static_cast<size_t>(k)] = Clamped(x);
    }
    auto c = [&](int k) { return k == 0 ? 1.0 : a[static_cast<size_t>(n - k)]; };
    for (int j = 0; j + 1 < n; ++j) row[j] = c(j) - c(j + 1);
    row[n - 1] = c(n - 1);
    return kNoError;
}

// A noisy-MAX child counts the states of a CPT parent from the other end. Naming the rows
// anew leaves the rows themselves as the first pass left them.
void KVR_ergoSpeaker::ReverseStrengthsOfCptParents() {
    for (int i = 0; i < handles_.NumItems(); ++i) {
        KVR_nodeDefinition* definition = network_->GetNode(handles_[i])->GetDefinition();
        if (!definition || definition->GetType() != kTypeNoisyMax) continue;
        auto& noisy = static_cast<KVR_noisyMAX&>(*definition);
        for (int b = 0; b < noisy.GetNumberOfParents(); ++b) {
            KVR_node* parent = network_->GetNode(noisy.GetBlockParent(b));
            if (!parent || parent->GetType() != kTypeCpt) continue;
            const int states = parent->GetDefinition()->GetNumberOfOutcomes();
            KVR_intArray order;
            for (int s = states - 1; s >= 0; --s) order.Add(s);
            noisy.SetParentOutcomeStrengths(b, order);
        }
    }
}

int KVR_ergoSpeaker::ReadWord(std::string& word) {
    message_.clear();
    if (lexer_->NextToken(token_)) {
        ReportEndOfFile(Lex::kIdentifier, nullptr);
        return ReportError(kSyntaxError, message_.c_str());
    }
    if (IsSlash(token_)) {
        ReportUnexpected(Lex::kIdentifier, nullptr);
        return ReportError(kSyntaxError, message_.c_str());
    }
    word = TokenText();
    lexer_->Consume();
    return kNoError;
}

// Every node still holds the default identifier it was made with, so a name may ask for the
// identifier of a node not named yet ("Node1" for the first node of a file whose nodes were
// named Node1, Node2, ...): that node moves to a fresh default, which its own name replaces
// when its turn comes. Only a name taken by a node already named, or by a submodel, is a
// duplicate.
int KVR_ergoSpeaker::ReadNames() {
    std::vector<char> named(static_cast<size_t>(network_->GetCapacity()), 0);
    for (int i = 0; i < handles_.NumItems(); ++i) {
        std::string word;
        if (int status = ReadWord(word)) return status;
        const int handle = handles_[i];
        KVR_node* node = network_->GetNode(handle);
        // The identifier is formed from at most as many characters as an identifier holds.
        std::string id = word.substr(0, static_cast<size_t>(vorne::kMaxIdLength));
        MakeValidIdentifier(&id[0]);
        const int holder = network_->FindNode(id.c_str());
        if (holder >= 0 && holder != handle && !named[static_cast<size_t>(holder)])
            network_->GetNode(holder)->SetId(network_->MakeDefaultNodeId().c_str());
        if (network_->IdInUse(id.c_str(), handle)) {
            message_ = "ERROR: [" + word + "] Duplicated Identifier";
            ReportError(kOutOfRange, message_.c_str());
        } else if (int status = node->SetId(id.c_str())) {
            ReportError(status, nullptr);
        }
        named[static_cast<size_t>(handle)] = 1;
        if (int status = node->Header()->SetName(word.c_str())) ReportError(status, nullptr);
        if (int status = node->Header()->SetComment(word.c_str())) ReportError(status, nullptr);
    }
    return kNoError;
}

int KVR_ergoSpeaker::ReadLabels() {
    for (int i = 0; i < handles_.NumItems(); ++i) {
        KVR_nodeDefinition* definition = network_->GetNode(handles_[i])->GetDefinition();
        const int n = definition->GetNumberOfOutcomes();
        KVR_stringArray words;
        for (int j = 0; j < n; ++j) {
            std::string word;
            if (int status = ReadWord(word)) return status;
            if (int status = words.Add(word.c_str())) return status;
        }
        KVR_idArray labels;
        labels.AssignStrings(words);
        labels.FixIds();
        if (int status = definition->RenameOutcomes(labels)) return status;
        if (definition->GetType() == kTypeNoisyMax) {
            // A noisy-MAX node's outcomes run the other way: outcome 0 takes the last label.
            KVR_stringArray reversed;
            for (int j = labels.NumItems() - 1; j >= 0; --j) reversed.Add(labels[j]);
            if (int status = definition->RenameOutcomes(reversed)) return status;
        }
    }
    return kNoError;
}

int KVR_ergoSpeaker::ReadCenters() {
    for (int i = 0; i < handles_.NumItems(); ++i) {
        KVR_rectangle& position =
            network_->GetNode(handles_[i])->GetInfo()->GetScreenInfo().GetPosition();
        int x = 0;
        int y = 0;
        if (ReadInteger(x) == kNoError) position.SetCenterX(x);
        if (ReadInteger(y) == kNoError) position.SetCenterY(y);
    }
    return kNoError;
}
