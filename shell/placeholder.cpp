// Placeholder translation unit; replaced as the system's modules land.
namespace kaldo {
int systemVersion() { return 1; }
} // namespace kaldo
