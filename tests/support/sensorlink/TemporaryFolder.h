#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace sensorlink_test
{
/** A folder of its own under the system's temporary folder, removed with its contents at the end of the scope. */
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::random_device random;
        path = std::filesystem::temp_directory_path() /
               ("sensorlink-test-" + std::to_string (random()) + "-" + std::to_string (random()));
        std::filesystem::create_directories (path);
    }

    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }

    const std::filesystem::path& get() const noexcept { return path; }
    std::filesystem::path operator/ (const std::string& name) const { return path / name; }

private:
    std::filesystem::path path;

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;
};
} // namespace sensorlink_test
