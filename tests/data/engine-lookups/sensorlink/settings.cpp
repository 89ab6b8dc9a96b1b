// Counted: the sensor connection library is below the windows too. Never compiled.
namespace sensorlib
{
std::mutex settingsLock;
} // namespace sensorlib
