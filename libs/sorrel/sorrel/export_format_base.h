/* ExportFormatBase: the enumerations that describe an export format
 * (file type, format id, sample format, dithering, sample-rate conversion
 * quality) and their names in the enum registry.
 *
 * Plain values, usable from any thread. register_export_enums() fills the
 * registry once (allocates, takes the registry's lock); call it from a
 * non-audio thread. */
#pragma once

#include <string>

namespace SORREL {

class ExportFormatBase
{
public:
	enum Type { T_None = 0, T_Sndfile };

	enum FormatId { F_None = 0, F_WAV, F_AIFF, F_FLAC, F_Ogg, F_MP3 };

	/* The numeric values are libsndfile's subtype codes, so a format can be
	 * handed to libsndfile as it is. */
	enum SampleFormat {
		SF_None = 0,
		SF_8 = 1,
		SF_16 = 2,
		SF_24 = 3,
		SF_32 = 4,
		SF_U8 = 5,
		SF_Float = 6,
		SF_Double = 7
	};

	enum DitherType { D_None = 0, D_Rect, D_Tri, D_Shaped };

	enum SRCQuality { SRC_SincBest = 0, SRC_SincMedium, SRC_SincFast, SRC_ZeroOrderHold, SRC_Linear };

	/* Registers the enumerations above with the support library's enum
	 * registry under their type names; later calls do nothing. */
	static void register_export_enums ();
};

} // namespace SORREL
