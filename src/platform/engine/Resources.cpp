/*
 * Keeps the resource folders and the template factories in one shared state, and reads text and
 * builds objects from them. Text names are checked before they are joined to the folder, so a
 * lookup stays directly inside it. Templates must be registered before Instantiate can find them.
 */
#include "platform/engine/Resources.h"

#include <fstream>
#include <map>
#include <sstream>

#include "platform/engine/FileRead.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace bv {
namespace {

struct State {
    std::filesystem::path assets;
    std::filesystem::path text;
    // The transparent comparator lets a string_view be looked up without building a string.
    std::map<std::string, Resources::TemplateFactory, std::less<>> templates;
};

State& S() {
    static State s;
    return s;
}

bool IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

void Resources::SetAssetsDir(std::filesystem::path dir) { S().assets = std::move(dir); }
const std::filesystem::path& Resources::assetsDir() { return S().assets; }
void Resources::SetTextDir(std::filesystem::path dir) { S().text = std::move(dir); }
const std::filesystem::path& Resources::textDir() { return S().text; }

std::optional<std::string> Resources::LoadText(std::string_view name, bool logMissing, std::string* why) {
    if (!IsPlainName(name)) {
        Log::Warning("RESOURCES", "refused text name \"" + std::string(name) + "\"");
        return std::nullopt;
    }
    std::filesystem::path file = S().text / std::string(name);
    FileReadError error;
    std::optional<std::string> text = ReadRegularFile(file, kMaxTextBytes, error);
    if (!text) {
        // A caller that passes why gets the reason and no log line. Without it, logMissing = false
        // silences only a missing file; other read failures are still logged.
        if (why) *why = error.what;
        else if (!error.missing || logMissing) Log::Warning("RESOURCES", "no text resource: " + error.what);
    }
    return text;
}

bool Resources::HasText(std::string_view name) {
    if (!IsPlainName(name)) return false;
    // With an error code, a failing file system query answers false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(S().text / std::string(name), ec);
}

void Resources::RegisterTemplate(std::string path, TemplateFactory factory) {
    // Registering a path again replaces its factory.
    S().templates[std::move(path)] = std::move(factory);
}

bool Resources::HasTemplate(std::string_view path) { return S().templates.find(path) != S().templates.end(); }

GameObject* Resources::Instantiate(std::string_view path, Transform* parent, bool active) {
    auto it = S().templates.find(path);
    if (it == S().templates.end()) {
        Log::Error("RESOURCES", "no template " + std::string(path));
        return nullptr;
    }
    GameObject* go = it->second(parent);
    // The factory may return null, which is passed on; with active false the object stays as the
    // factory left it.
    if (go && active) go->SetActive(true);
    return go;
}

void Resources::ClearTemplates() { S().templates.clear(); }

}  // namespace bv
