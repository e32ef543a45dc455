#pragma once

#include <QString>

// The picture types the images tab lists, by the file name's ending (without case): the format
// number of the decoder layer, 0 when the name is not one of them.
int PictureTypeFromName(const QString& strName);
