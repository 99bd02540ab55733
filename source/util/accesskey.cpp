/*
 * Finds the access key a menu label marks and the pairs of labels in one menu that mark the same
 * key, comparing each label with every later one.
 */
#include "util/accesskey.h"

wxUniChar AccessKey(const wxString& label) {
    const wxString text = label.BeforeFirst('\t');
    // Stops one short of the end, so an "&" as last character marks nothing; "Save && &Exit" skips
    // the "&&" and gives 'e'.
    for (size_t i = 0; i + 1 < text.length(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return wxString(text[i + 1]).Lower()[0];
    }
    return wxUniChar(0);
}

std::vector<AccessKeyClash> FindAccessKeyClashes(const std::vector<wxString>& labels) {
    std::vector<AccessKeyClash> clashes;
    for (size_t i = 0; i < labels.size(); ++i) {
        const wxUniChar key = AccessKey(labels[i]);
        if (key == 0)
            continue;
        for (size_t j = i + 1; j < labels.size(); ++j)
            if (AccessKey(labels[j]) == key)
                clashes.push_back(AccessKeyClash{key, labels[i], labels[j]});
    }
    return clashes;
}
