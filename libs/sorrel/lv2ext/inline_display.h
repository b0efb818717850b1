/* The LV2 inline-display extension of this program's host: a plug-in that
 * can draw a small picture of its state (a meter, a curve) offers the
 * interface as extension data; the host renders it in the GUI thread and
 * shows it in the processor box. The plug-in may ask for a new picture
 * through the optional queue_draw feature, from any thread, also its run
 * callback: the host's callback only raises a flag.
 *
 * Plain C, shared by the host and the plug-ins that offer it. */
#ifndef MZ_LV2_INLINE_DISPLAY_H
#define MZ_LV2_INLINE_DISPLAY_H

#include <stdint.h>

#include <lv2/core/lv2.h>

#define MZ_LV2_INLINEDISPLAY_URI "http://martenzeta.invalid/ns/lv2/inline-display"
#define MZ_LV2_INLINEDISPLAY__interface MZ_LV2_INLINEDISPLAY_URI "#interface"
#define MZ_LV2_INLINEDISPLAY__queue_draw MZ_LV2_INLINEDISPLAY_URI "#queue_draw"
/* an optional feature a plug-in lists when its picture belongs in its
 * generic editor too, not only in the processor box */
#define MZ_LV2_INLINEDISPLAY__in_gui MZ_LV2_INLINEDISPLAY_URI "#in_gui"

#ifdef __cplusplus
extern "C" {
#endif

/* 32-bit ARGB pixels, premultiplied, in cairo's image layout; owned by
 * the plug-in and valid until its next render call */
typedef struct {
	unsigned char* data;
	int width;
	int height;
	int stride;
} MZ_LV2_Inline_Display_Image_Surface;

/* the queue_draw feature's data */
typedef struct {
	void* handle;
	void (*queue_draw) (void* handle);
} MZ_LV2_Inline_Display;

/* the extension data: a picture at most w wide and max_h high, or null */
typedef struct {
	MZ_LV2_Inline_Display_Image_Surface* (*render) (LV2_Handle instance, uint32_t w, uint32_t max_h);
} MZ_LV2_Inline_Display_Interface;

#ifdef __cplusplus
}
#endif

#endif
