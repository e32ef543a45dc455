// Anchor for libraries that consist of generated sources only.
