// The native methods the host's Java classes declare against what the game
// library exports: every declared native has its export under the JNI name,
// with the signature the C++ side was written for, and no export is left
// without a declaration.
#include <elf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/jni/JniHelper.h"

namespace {

// The call-ins as the C++ exports take them (class, method, JNI descriptor).
const std::set<std::string> kImplemented = {
    "com/varnelo/nativetools/AndroidToolsForNative.nativePlayMovieEnd()V",
    "com/varnelo/nativetools/AndroidToolsForNative.nativeCloseApp()V",
    "com/varnelo/nativetools/AndroidToolsForNative.nativeCancleCloseApp()V",
    "com/varnelo/nativetools/AndroidToolsForNative.nativeSaveUserName(Ljava/lang/String;)V",
    "com/varnelo/nativetools/AndroidToolsForNative.nativePhotoPicked(Ljava/lang/String;)V",
    "com/varnelo/nativetools/AndroidToolsForNative.nativeTakePhotoEnd(Ljava/lang/String;I)V",
    "com/varnelo/nativetools/HttpTransfers.nativeFinished(JI[B[Ljava/lang/String;Ljava/lang/String;)V",
};

// Reflection looks only at the classes listed here. Exports are compared for the whole library, so
// a bridge class missing from this list would make its exports show up as undeclared. The slash
// form serves both the class lookup and the prefix of each entry.
const char* const kJavaClasses[] = {"com/varnelo/nativetools/AndroidToolsForNative",
                                    "com/varnelo/nativetools/HttpTransfers"};

// Calls a String getter without arguments on any object. The class named must declare or inherit
// the method, and the object must be an instance of it. Both local references made here are
// released, because the loops below call this for each native method and each parameter type.
std::string callString(JNIEnv* env, jobject object, const char* cls, const char* method) {
    jclass c = env->FindClass(cls);
    auto text = static_cast<jstring>(
        env->CallObjectMethod(object, env->GetMethodID(c, method, "()Ljava/lang/String;")));
    env->DeleteLocalRef(c);
    std::string out = eng::JniHelper::toUTF8(env, text);
    env->DeleteLocalRef(text);
    return out;
}

// A Class object as a JNI type descriptor.
std::string descriptorOf(JNIEnv* env, jobject type) {
    // Class.getName gives "int" for a primitive, "java.lang.String" for a class, and "[B" or
    // "[Ljava.lang.String;" for arrays, so each of the three shapes needs its own treatment.
    const std::string name = callString(env, type, "java/lang/Class", "getName");
    static const std::pair<const char*, const char*> primitives[] = {
        {"void", "V"}, {"boolean", "Z"}, {"byte", "B"},  {"char", "C"},  {"short", "S"},
        {"int", "I"},  {"long", "J"},    {"float", "F"}, {"double", "D"}};
    for (const auto& p : primitives)
        if (name == p.first) return p.second;
    std::string slashed = name;
    for (char& c : slashed)
        if (c == '.') c = '/';
    // An array name is already a descriptor apart from its dots: "[Ljava.lang.String;" becomes
    // "[Ljava/lang/String;". A plain class still needs the wrapping: "java.lang.String" becomes
    // "Ljava/lang/String;".
    return name[0] == '[' ? slashed : "L" + slashed + ";";
}

// "pkg/Class.method(args)ret" for every native method the class declares.
std::vector<std::string> declaredNatives(JNIEnv* env, const char* className) {
    std::vector<std::string> out;
    jclass cls = eng::JniHelper::findClass(className);
    // EXPECT and a plain return, because the ASSERT macros return without a value and so only
    // compile in void functions.
    EXPECT_NE(cls, nullptr) << className;
    if (!cls) return out;
    jclass classClass = env->FindClass("java/lang/Class");
    jclass methodClass = env->FindClass("java/lang/reflect/Method");
    jclass modifierClass = env->FindClass("java/lang/reflect/Modifier");
    // The Class object is itself the receiver here. getDeclaredMethods covers private methods too
    // but leaves out inherited ones, so a native declared in a base class would need that base
    // class in the list.
    auto methods = static_cast<jobjectArray>(env->CallObjectMethod(
        cls, env->GetMethodID(classClass, "getDeclaredMethods", "()[Ljava/lang/reflect/Method;")));
    jmethodID modifiers = env->GetMethodID(methodClass, "getModifiers", "()I");
    jmethodID isNative = env->GetStaticMethodID(modifierClass, "isNative", "(I)Z");
    jmethodID parameters = env->GetMethodID(methodClass, "getParameterTypes", "()[Ljava/lang/Class;");
    jmethodID returns = env->GetMethodID(methodClass, "getReturnType", "()Ljava/lang/Class;");
    for (jsize i = 0; i < env->GetArrayLength(methods); ++i) {
        jobject method = env->GetObjectArrayElement(methods, i);
        if (env->CallStaticBooleanMethod(modifierClass, isNative, env->CallIntMethod(method, modifiers))) {
            std::string entry = std::string(className) + "." +
                                callString(env, method, "java/lang/reflect/Method", "getName") + "(";
            auto args = static_cast<jobjectArray>(env->CallObjectMethod(method, parameters));
            // Descriptors follow each other without a separator. For (long, int, byte[], String[],
            // String) the loop appends "J", "I", "[B", "[Ljava/lang/String;" and
            // "Ljava/lang/String;".
            for (jsize a = 0; a < env->GetArrayLength(args); ++a) {
                jobject arg = env->GetObjectArrayElement(args, a);
                entry += descriptorOf(env, arg);
                env->DeleteLocalRef(arg);
            }
            jobject ret = env->CallObjectMethod(method, returns);
            entry += ")" + descriptorOf(env, ret);
            env->DeleteLocalRef(ret);
            env->DeleteLocalRef(args);
            out.push_back(entry);
        }
        // Released on every pass, native or not, so the number of live local references does not
        // grow with the number of methods in the class.
        env->DeleteLocalRef(method);
    }
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(methods);
    env->DeleteLocalRef(modifierClass);
    env->DeleteLocalRef(methodClass);
    env->DeleteLocalRef(classClass);
    env->DeleteLocalRef(cls);
    return out;
}

// The JNI short name of "pkg/Class.method(...)": Java_pkg_Class_method, with
// '_' escaped as "_1" (the names here are plain ASCII).
std::string jniName(const std::string& entry) {
    // The short name carries no parameter types, so everything from the parenthesis on is dropped.
    // "com/varnelo/nativetools/HttpTransfers.nativeFinished(JI...)V" ends as
    // "Java_com_varnelo_nativetools_HttpTransfers_nativeFinished".
    const std::string qualified = entry.substr(0, entry.find('('));
    std::string out = "Java_";
    for (char c : qualified) {
        if (c == '/' || c == '.')
            out += '_';
        else if (c == '_')
            out += "_1";
        else
            out += c;
    }
    return out;
}

// Defined function symbols of the shared library's dynamic symbol table.
std::set<std::string> exportedFunctions(const std::string& path) {
    std::set<std::string> names;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size test comes first, so the magic and class bytes are read only when a whole header is
    // there. A file that cannot be opened gives an empty buffer and is reported here as well.
    if (file.size() < sizeof(Elf64_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 ||
        file[EI_CLASS] != ELFCLASS64) {
        ADD_FAILURE() << "not a 64-bit ELF file: " << path;
        return names;
    }
    Elf64_Ehdr header;
    // Copied out instead of cast in place, since a byte buffer gives no alignment guarantee for
    // the ELF structures. The section headers and symbols below are read the same way.
    std::memcpy(&header, file.data(), sizeof header);
    auto section = [&](std::size_t index) {
        Elf64_Shdr s;
        // The step between headers comes from the file's own e_shentsize, not from the size of the
        // local struct.
        std::memcpy(&s, file.data() + header.e_shoff + index * header.e_shentsize, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM) continue;
        // For a dynamic symbol section, sh_link is the index of the string table that holds its
        // names.
        const Elf64_Shdr strings = section(symbols.sh_link);
        for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= symbols.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + symbols.sh_offset + off, sizeof sym);
            // An undefined section index marks a symbol the library imports from elsewhere. Data
            // objects are dropped by the type test.
            if (sym.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(sym.st_info) != STT_FUNC) continue;
            // st_name is a byte offset into the string table, where each name ends with a NUL, so
            // the pointer can be used as a C string.
            names.insert(file.data() + strings.sh_offset + sym.st_name);
        }
    }
    return names;
}

TEST(JniExportsTest, EveryDeclaredNativeIsExportedWithTheImplementedSignature) {
    JNIEnv* env = eng::JniHelper::getEnv();
    ASSERT_NE(env, nullptr);
    std::set<std::string> declared;
    for (const char* cls : kJavaClasses)
        for (const std::string& entry : declaredNatives(env, cls)) declared.insert(entry);
    // Signatures are compared only here. An exported symbol shows its name but not its parameters,
    // so a changed Java parameter list would still pass the export comparison below.
    EXPECT_EQ(declared, kImplemented);

    const std::set<std::string> exported = exportedFunctions(TUPPO_JNI_LIBRARY);
    // An unreadable library stops the test here, before its empty set could be reported as a long
    // list of lost exports.
    ASSERT_FALSE(exported.empty());
    std::set<std::string> expectedExports, javaExports;
    for (const std::string& entry : declared) expectedExports.insert(jniName(entry));
    for (const std::string& name : exported)
        if (name.rfind("Java_", 0) == 0) javaExports.insert(name);
    // Both ways: a declaration without an export fails at the first call on the
    // device; an export without a declaration is a renamed or dropped call-in.
    EXPECT_EQ(javaExports, expectedExports);
    // The loader calls JNI_OnLoad by its fixed name and no Java class declares it. It lacks the
    // "Java_" prefix, so the comparison above leaves it out and it needs its own check.
    EXPECT_EQ(exported.count("JNI_OnLoad"), 1u);
}

}  // namespace
