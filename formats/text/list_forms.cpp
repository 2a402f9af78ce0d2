/*
 * Parses and prints the parenthesised lists, nested tables and colon fields that several text
 * formats share. Reading works on the token stream of the format or reader passed in and appends
 * items to the caller's list as they are parsed, so a failure part way leaves the earlier items in
 * it. Writing sends text straight to the format's output; a table goes through the nested list
 * writer, which hands each innermost run of cells back to a callback. No state is kept here
 * between calls. Two questions about a network, the size of a table after a new arc and the kinds
 * of its nodes, are answered at the end.
 */
#include "formats/text/list_forms.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "formats/text/number_text.h"

namespace vorne {

namespace {

using Lex = KVR_lexicalAnalizer;

void Wrapped(KVR_fileFormat& format, const char* text) {
    format.GetOutput().WriteChecked(text, KVR_textFile::kIndentedMode);
}

// The two member pointers pick the item kind: nextIs peeks, read consumes. The loop ends at the
// first token of another kind, and the closing Expect then decides whether that was a proper end:
// ( 1 2 ) succeeds, while ( 1 2 x ) fails at x.
template <typename Array, typename Value>
int ReadBlankList(KVR_fileFormat& format, Array& list, int (KVR_fileFormat::*nextIs)(),
                  int (KVR_fileFormat::*read)(Value&)) {
    if (int status = format.Expect(Lex::kPunctuator, "(")) return status;
    while ((format.*nextIs)() == 1) {
        Value v{};
        if (int status = (format.*read)(v)) return status;
        if (int status = list.Add(v)) return status;
    }
    return format.Expect(Lex::kPunctuator, ")");
}

// isItem tells an item's token; read takes it (the token is current, not yet consumed).
template <class IsItem, class Read>
int ReadNested(StatementReader& reader, bool commas, IsItem isItem, Read read) {
    if (int status = reader.Expect(Lex::kPunctuator, "(")) return status;
    long long depth = 1;  // counted: a file decides how deep
    while (true) {
        // Peeks: the end of the input is answered, any other failure leaves an illegal token.
        if (int status = reader.NextIsIdentifier(); status < 0) return status;
        const KVR_token& token = reader.GetToken();
        if (isItem(token)) {
            // read has to consume the item's token; otherwise the next round would meet the same
            // token and append it again.
            if (int status = read()) return status;
        } else if (IsPunctuator(token, '(')) {
            ++depth;
            reader.GetLexer()->Consume();
        } else if (IsPunctuator(token, ')')) {
            reader.GetLexer()->Consume();
            // Only the parenthesis that matches the first one ends the read: for ((1 2)(3 4)) the
            // depth goes 1, 2, 1, 2, 1, 0.
            if (--depth == 0) return kNoError;
        } else if (commas && IsPunctuator(token, ',')) {
            reader.GetLexer()->Consume();
        } else {
            return reader.ReportAtToken("Unexpected");
        }
    }
}

// flag 0 writes the items in use, any other value every allocated slot.
template <typename Array, typename Value>
int WriteBlankList(KVR_fileFormat& format, const Array& list, int flag,
                   int (*formatItem)(Value, std::string&)) {
    const int n = flag ? list.GetSize() : list.NumItems();
    Wrapped(format, "(");
    // One buffer serves all items, so formatItem must replace its contents and not append to them.
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i) Wrapped(format, " ");
        formatItem(list[i], text);
        Wrapped(format, text.c_str());
    }
    Wrapped(format, ")");
    return kNoError;
}

}  // namespace

int ReadNestedNumbers(StatementReader& reader, KVR_doubleArray& numbers, bool commas) {
    return ReadNested(
        reader, commas,
        [](const KVR_token& t) { return t.kind == Lex::kInteger || t.kind == Lex::kReal; },
        [&] {
            double v = 0.0;
            if (int status = reader.ReadNumber(v)) return status;
            return numbers.Add(v);
        });
}

int ReadNestedIdentifiers(StatementReader& reader, KVR_stringArray& names, bool commas) {
    return ReadNested(
        reader, commas, [](const KVR_token& t) { return t.kind == Lex::kIdentifier; },
        [&] {
            std::string name;
            if (int status = reader.ReadIdentifier(name)) return status;
            // Only running out of memory stops the read; any other answer of Add counts as success
            // and the next name follows.
            return names.Add(name.c_str()) == kOutOfMemory ? kOutOfMemory : kNoError;
        });
}

int WriteBlankDoubleList(KVR_fileFormat& format, const KVR_doubleArray& list, int flag) {
    return WriteBlankList(format, list, flag, &KVR_FormatDouble);
}

int WriteBlankIntList(KVR_fileFormat& format, const KVR_intArray& list, int flag) {
    return WriteBlankList(format, list, flag, &KVR_FormatInt);
}

// Only the parentheses of the outer levels are written here; those of an innermost list belong to
// writeRun. With sizes {2, 2, 3} there are four runs, starting at cells 0, 3, 6 and 9, put out as
// ((run run)(run run)) with the separator between runs. With a single size no parenthesis is added
// at all and writeRun is called once.
int WriteNestedLists(KVR_fileFormat& format, const KVR_intArray& sizes, const char* separator,
                     const std::function<void(int first, int count)>& writeRun) {
    const int outer = sizes.NumItems() - 1;
    if (outer < 0) {
        Wrapped(format, "()");
        return kNoError;
    }
    const int runLength = sizes[outer];
    long long runs = 1;
    // A negative size counts as 0, so that two of them cannot multiply into a positive number of
    // runs.
    for (int d = 0; d < outer; ++d) runs *= sizes[d] > 0 ? sizes[d] : 0;
    // A table with no cells never reaches writeRun, so the empty list is written here in full.
    if (runLength <= 0 || runs <= 0) {
        Wrapped(format, "()");
        return kNoError;
    }
    // The coordinates of the run over the outer dimensions, the last fastest. A level opens
    // its list where all coordinates after it are 0 and closes it where they are all at their
    // last index; two lists part at the level whose coordinate moved.
    std::vector<int> at(static_cast<size_t>(outer), 0);
    for (long long r = 0; r < runs; ++r) {
        int zeros = 0;
        while (zeros < outer && at[outer - 1 - zeros] == 0) ++zeros;
        // The separator and indentation come before the opening parentheses, so a new outer list
        // starts on the far side of the separator.
        if (r > 0) {
            Wrapped(format, separator);
            format.GetOutput().WriteIndent();
        }
        for (int i = 0; i < zeros; ++i) Wrapped(format, "(");
        // The runs follow each other in table order, so run 2 of length 3 starts at cell 6. The
        // callback takes an int, so the product has to fit one.
        writeRun(static_cast<int>(r * runLength), runLength);
        int last = 0;
        while (last < outer && at[outer - 1 - last] == sizes[outer - 1 - last] - 1) ++last;
        for (int i = 0; i < last; ++i) Wrapped(format, ")");
        // Counts up like an odometer: with sizes {2, 2}, {0, 1} overflows its last place and
        // becomes {1, 0}. After the final run all places wrap to 0, but the loop over r has ended
        // by then.
        for (int d = outer - 1; d >= 0; --d) {
            if (++at[d] < sizes[d]) break;
            at[d] = 0;
        }
    }
    return kNoError;
}

// A 2 x 3 x 4 table with skip 1 gives sizes {2, 3, 4} and runs of 4 cells. A 2 x 3 x 1 table with
// skip 2 gives {2, 3} and runs of 3. The dimensions left out must have one index each, or the runs
// would not line up with the cells.
int WriteNestedTable(KVR_fileFormat& format, const KVR_Dmatrix& table, int skip,
                     const char* separator) {
    const int dimensions = table.GetNumberOfDimensions();
    // The innermost lists run along this dimension; the ones after it hold one index each
    // (the last of a utility table), so its cells follow each other.
    int runDimension = dimensions - skip;
    if (runDimension < 0) runDimension = 0;
    KVR_intArray sizes;
    // The second bound matters for skip 0, where runDimension lies one past the last dimension,
    // and for a table without dimensions, whose sizes stay empty and print as ().
    for (int d = 0; d <= runDimension && d < dimensions; ++d)
        if (int status = sizes.Add(table.GetSizeOfDimension(d))) return status;
    return WriteNestedLists(format, sizes, separator, [&](int first, int count) {
        KVR_doubleArray run;
        for (int i = 0; i < count && first + i < table.GetNumberOfItems(); ++i)
            run.Add(table[first + i]);
        format.WriteDoubleList(run, 0);
    });
}

int ReadQuotedList(KVR_fileFormat& format, KVR_stringArray& list) {
    // Tested before a token is taken, so this refusal leaves the input where it was.
    if (!list.IsReady()) return kNotReady;
    if (int status = format.Expect(Lex::kPunctuator, "(")) return status;
    std::string text;
    while (format.NextIsString() == 1) {
        if (int status = format.ReadString(text)) return status;
        list.Add(text.c_str());
    }
    return format.Expect(Lex::kPunctuator, ")");
}

int ReadBlankNumberList(KVR_fileFormat& format, KVR_doubleArray& list) {
    return ReadBlankList(format, list, &KVR_fileFormat::NextIsNumber, &KVR_fileFormat::ReadNumber);
}

int ReadBlankIntList(KVR_fileFormat& format, KVR_intArray& list) {
    return ReadBlankList(format, list, &KVR_fileFormat::NextIsInteger,
                         &KVR_fileFormat::ReadInteger);
}

int WriteQuotedIdList(KVR_fileFormat& format, const KVR_stringArray& list, int flag) {
    const int n = flag ? list.GetSize() : list.NumItems();
    Wrapped(format, "(");
    for (int i = 0; i < n; ++i) {
        if (i) Wrapped(format, "  ");
        Wrapped(format, "\"");
        // With a nonzero flag the loop covers slots beyond the items in use; a null one is written
        // as an empty pair of quotes, which keeps the positions of the others.
        Wrapped(format, list[i] ? list[i] : "");
        Wrapped(format, "\"");
    }
    Wrapped(format, ")");
    return kNoError;
}

int WriteColonIntListField(KVR_fileFormat& format, const char* name, const KVR_intArray& list,
                           int flag) {
    if (!name) return kNoError;
    format.WriteAtLineStart(name, 0);
    Wrapped(format, " : ");
    format.WriteIntList(list, flag);
    Wrapped(format, ";\n");
    return kNoError;
}

int WriteColonStringField(KVR_fileFormat& format, const char* name, const char* value, int quote,
                          int escape) {
    if (!name || !value) return kNoError;
    format.WriteAtLineStart(name, 0);
    Wrapped(format, " : ");
    if (quote) Wrapped(format, "\"");
    // The quotes are written outside this call, so escape applies to the value alone.
    format.WriteText(value, escape);
    if (quote) Wrapped(format, "\"");
    Wrapped(format, ";\n");
    return kNoError;
}

int WriteBraceBlockStart(KVR_fileFormat& format, const char* name) {
    if (!name) return kNoError;
    format.WriteAtLineStart(name, 0);
    Wrapped(format, " {\n");
    // The block is only opened here: the closing brace and the step back in indentation are left
    // to the caller. A null name returns earlier and leaves the indentation unchanged.
    format.GetOutput().IndentMore();
    return kNoError;
}

// Has to be asked before the arc is added, because it multiplies the child's present table by the
// parent's outcomes: 6 cells and a parent with 3 outcomes give 18.
int CheckArcTableSize(const KVR_network& network, int parent, int child) {
    const KVR_node* from = network.GetNode(parent);
    const KVR_node* to = network.GetNode(child);
    KVR_nodeDefinition* own = to ? to->GetDefinition() : nullptr;
    KVR_nodeDefinition* parentDefinition = from ? from->GetDefinition() : nullptr;
    KVR_Dmatrix* table = nullptr;
    if (!own || !parentDefinition || own->GetDefinitionMatrix(&table) != kNoError || !table)
        return kNoError;  // the arc's own checks answer
    // Widened before multiplying, since 100000 cells times 100000 outcomes would overflow an int.
    // A parent without outcomes counts as 1, so it cannot hide the size the table already has.
    const long long cells = static_cast<long long>(table->GetNumberOfItems()) *
                            std::max(1, parentDefinition->GetNumberOfOutcomes());
    return cells > kMaxTableCells ? kOutOfMemory : kNoError;
}

int IsFreeOfMauNodes(const KVR_network& network) {
    // A negative handle ends the walk, so a network without nodes answers 1.
    for (int h = network.GetFirstNode(); h >= 0; h = network.GetNextNode(h)) {
        const KVR_node* node = network.GetNode(h);
        if (node && node->GetType() == kTypeMau) return 0;
    }
    return 1;
}

}  // namespace vorne
