#pragma once

#include <string>
#include <unordered_map>

namespace eng {

class GLProgram;

// The place to get programs by key: the standard ones (GLProgram::SHADER_*)
// are always there; custom ones are added once and found by name.
class GLProgramCache {
public:
    static GLProgramCache* getInstance();
    static void destroyInstance();

    // Null for an unknown key.
    GLProgram* getGLProgram(const std::string& key) const;
    // Retained; replaces a program of the same key.
    void addGLProgram(GLProgram* program, const std::string& key);
    // Forgets every GL object (e.g. the context is gone); programs relink on next use.
    void invalidateAll();

private:
    GLProgramCache();
    ~GLProgramCache();
    std::unordered_map<std::string, GLProgram*> _programs;
};

}  // namespace eng
