// Placeholder translation unit; replaced as the platform pieces land.
namespace platform {
int platformVersion() { return 1; }
} // namespace platform
