#pragma once

namespace cadrel::app {

class RemoteImageLoader;

// What the sample output renderers need from the application: its one image loader (on its one
// network access manager, with the image disk cache).
struct OutputsServices {
    RemoteImageLoader& images;
};

} // namespace cadrel::app
