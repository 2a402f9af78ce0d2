// KVR_documentation: titled links (a title and a path or address each) attached to a network,
// a node or an outcome. Path i belongs to title i.
#pragma once

#include "core/base/array.h"
#include "core/base/object.h"

class KVR_documentation : public KVR_object {
  public:
    KVR_documentation();
    KVR_documentation(const KVR_documentation& other);
    KVR_documentation& operator=(const KVR_documentation& other) {
        Assign(other);
        return *this;
    }

    int CleanUp(int deep) override;
    // Consistent when every title has its path.
    int CheckConsistency(int deep) override;

    int GetNumberOfDocuments() const { return titles_.NumItems(); }
    const char* GetTitle(int i) const { return titles_[i]; }
    const char* GetPath(int i) const { return paths_[i]; }

    // Appends the title (its failure returned) and the path beside it.
    int AddDocument(const char* title, const char* path);
    int SetDocumentPath(int i, const char* path) { return paths_.SetString(i, path); }

    const KVR_stringArray& GetTitles() const { return titles_; }
    const KVR_stringArray& GetPaths() const { return paths_; }
    KVR_stringArray& GetTitles() { return titles_; }
    KVR_stringArray& GetPaths() { return paths_; }

    // Status form of assignment: kNotReady for a source that is not ready.
    int Assign(const KVR_documentation& other);

  private:
    KVR_stringArray titles_;
    KVR_stringArray paths_;
};
