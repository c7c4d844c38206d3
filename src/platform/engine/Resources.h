#pragma once
// Packaged resources: text by name (levels come from the assets folder or from
// the --levels folder), sprites by path ("Skin/ball"), and templates (prefabs)
// by path ("Prefabs/Stars") as registered factory functions.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bv {

class GameObject;
class Transform;
class Sprite;

class Resources {
public:
    // A template builds a fresh, inactive object tree under `parent` (may be null).
    using TemplateFactory = std::function<GameObject*(Transform* parent)>;

    static void SetAssetsDir(std::filesystem::path dir);
    static const std::filesystem::path& assetsDir();
    // Text resources are read from this folder (default: <assets>/levels).
    static void SetTextDir(std::filesystem::path dir);
    static const std::filesystem::path& textDir();

    // The text named `name`, or nothing (logged) when there is none. Names are
    // plain file names: anything with a path separator or ".." is refused.
    // Callers that report a missing text themselves pass logMissing = false.
    // Only a plain file of at most kMaxTextBytes is read; anything else (a
    // pipe, a device, a folder, a huge file) is refused: logged, or its reason
    // put in `why` when the caller reports it.
    static constexpr std::size_t kMaxTextBytes = 4u << 20;
    static std::optional<std::string> LoadText(std::string_view name, bool logMissing = true,
                                               std::string* why = nullptr);

    // Whether a text named `name` exists (a regular file; refused names do not).
    static bool HasText(std::string_view name);

    // The sprite at <assets>/sprites/<path>.png, cached; null (logged once) when
    // missing. Sprites load their pixels lazily, so headless runs pay little.
    static const Sprite* LoadSprite(std::string_view path);

    static void RegisterTemplate(std::string path, TemplateFactory factory);
    static bool HasTemplate(std::string_view path);
    // Builds the template: the object comes back inactive when `active` is
    // false, otherwise it is activated before returning. Null when unknown.
    static GameObject* Instantiate(std::string_view path, Transform* parent = nullptr, bool active = true);
    static void ClearTemplates();
};

}  // namespace bv
