#include "mirvox/frame_decoder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace Mirvox {

namespace {

/* a damaged file must not keep a request for ever: past this many packets
 * without reaching the frame the request fails */
int const max_packets_per_frame = 20000;
/* a frame this close after the one last decoded is reached by decoding on */
int64_t const decode_on_distance = 48;

int
read_fd (void* opaque, uint8_t* buf, int size)
{
	int const fd = *(int*) opaque;
	for (;;) {
		ssize_t const n = ::read (fd, buf, (size_t) size);
		if (n > 0) {
			return (int) n;
		}
		if (n == 0) {
			return AVERROR_EOF;
		}
		if (errno != EINTR) {
			return AVERROR (errno);
		}
	}
}

int64_t
seek_fd (void* opaque, int64_t offset, int whence)
{
	int const fd = *(int*) opaque;
	if (whence == AVSEEK_SIZE) {
		off_t const here = lseek (fd, 0, SEEK_CUR);
		off_t const end = lseek (fd, 0, SEEK_END);
		lseek (fd, here, SEEK_SET);
		return end;
	}
	off_t const r = lseek (fd, (off_t) offset, whence & ~AVSEEK_FORCE);
	return r < 0 ? AVERROR (errno) : (int64_t) r;
}

/* The containers that hold their media themselves. A playlist, a
 * manifest or a concatenation script names other files or addresses,
 * and what was checked against the docroot would not be what is read. */
char const* const plain_formats = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpeg,mpegts,mpegvideo,m4v,h264,hevc,"
				  "ogg,flv,asf,dv,mxf,nut,yuv4mpegpipe,gif,mjpeg";

/* no demuxer opens anything beside the file it was given */
int
refuse_io_open (AVFormatContext*, AVIOContext**, char const*, int, AVDictionary**)
{
	return AVERROR (EPERM);
}

std::string
av_text (int err)
{
	char buf[AV_ERROR_MAX_STRING_SIZE] = { 0 };
	av_strerror (err, buf, sizeof (buf));
	return buf;
}

} // namespace

struct FrameDecoder::Impl {
	int fd = -1;
	AVIOContext* io = nullptr;
	AVFormatContext* fmt = nullptr;
	AVCodecContext* codec = nullptr;
	AVFrame* frame = nullptr; /* the frame last decoded */
	AVFrame* next = nullptr;
	AVPacket* packet = nullptr;
	SwsContext* sws = nullptr;
	int stream = -1;
	AVRational tb { 1, 1 };
	AVRational rate { 25, 1 };
	int64_t start = 0;
	bool eof = false;

	~Impl ()
	{
		sws_freeContext (sws);
		av_packet_free (&packet);
		av_frame_free (&next);
		av_frame_free (&frame);
		avcodec_free_context (&codec);
		avformat_close_input (&fmt);
		if (io) {
			av_freep (&io->buffer);
			avio_context_free (&io);
		}
		if (fd >= 0) {
			::close (fd);
		}
	}

	int64_t index_of (AVFrame const* f, int64_t previous) const
	{
		int64_t const ts = f->best_effort_timestamp;
		if (ts == AV_NOPTS_VALUE) {
			return previous + 1;
		}
		/* nearest frame: timestamps of some files are a tick off */
		double const t = (double) (ts - start) * av_q2d (tb) * av_q2d (rate);
		return (int64_t) std::llround (t);
	}
};

FrameDecoder::FrameDecoder (std::unique_ptr<Impl> i)
	: _impl (std::move (i))
{
}

FrameDecoder::~FrameDecoder () {}

std::unique_ptr<FrameDecoder>
FrameDecoder::open (int fd, int64_t max_pixels, std::string& error, bool& too_large)
{
	too_large = false;
	std::unique_ptr<Impl> d (new Impl);
	d->fd = fd;
	av_log_set_level (AV_LOG_QUIET);

	int const buffer_size = 64 * 1024;
	uint8_t* buffer = (uint8_t*) av_malloc (buffer_size);
	d->io = buffer ? avio_alloc_context (buffer, buffer_size, 0, &d->fd, read_fd, nullptr, seek_fd) : nullptr;
	d->fmt = avformat_alloc_context ();
	if (!d->io || !d->fmt) {
		av_free (d->io ? nullptr : buffer);
		error = "out of memory";
		return nullptr;
	}
	d->fmt->pb = d->io;
	d->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
	d->fmt->io_open = &refuse_io_open;
	d->fmt->format_whitelist = av_strdup (plain_formats);
	d->fmt->protocol_whitelist = av_strdup ("file");
	int r = avformat_open_input (&d->fmt, nullptr, nullptr, nullptr);
	if (r < 0) {
		/* the context is freed by a failed open */
		d->fmt = nullptr;
		error = "not a media file that holds its own pictures: " + av_text (r);
		return nullptr;
	}
	/* the sizes the container gives, before the probe decodes a picture
	 * of that size: a small file can hold one that fills the memory */
	auto larger = [max_pixels] (AVCodecParameters const* p) {
		return p->codec_type == AVMEDIA_TYPE_VIDEO && p->width > 0 && p->height > 0 &&
		       (int64_t) p->width * p->height > max_pixels;
	};
	auto refuse = [&] (AVCodecParameters const* p) {
		too_large = true;
		error = "its pictures (" + std::to_string (p->width) + "x" + std::to_string (p->height) +
			") are too large to decode in this server's memory";
		return nullptr;
	};
	for (unsigned i = 0; i < d->fmt->nb_streams; ++i) {
		if (larger (d->fmt->streams[i]->codecpar)) {
			return refuse (d->fmt->streams[i]->codecpar);
		}
	}
	/* the probe decodes with one thread, as the decoder does: a thread
	 * per core would each hold pictures of their own; and no picture
	 * larger than allowed, whatever the container said */
	std::vector<AVDictionary*> one_thread (d->fmt->nb_streams, nullptr);
	/* the decoders' own option, at most INT_MAX */
	int64_t const cap = std::min<int64_t> (std::max<int64_t> (max_pixels, 1), INT_MAX);
	std::string const pixels = std::to_string (cap);
	for (AVDictionary*& o : one_thread) {
		av_dict_set (&o, "threads", "1", 0);
		av_dict_set (&o, "max_pixels", pixels.c_str (), 0);
	}
	r = avformat_find_stream_info (d->fmt, one_thread.empty () ? nullptr : one_thread.data ());
	for (AVDictionary*& o : one_thread) {
		av_dict_free (&o);
	}
	if (r < 0) {
		error = "no stream information: " + av_text (r);
		return nullptr;
	}
	AVCodec const* dec = nullptr;
	d->stream = av_find_best_stream (d->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
	if (d->stream < 0 || !dec) {
		error = "no video stream";
		return nullptr;
	}
	AVStream* st = d->fmt->streams[d->stream];
	if (larger (st->codecpar)) {
		return refuse (st->codecpar);
	}
	d->codec = avcodec_alloc_context3 (dec);
	if (!d->codec || avcodec_parameters_to_context (d->codec, st->codecpar) < 0) {
		error = "no decoder";
		return nullptr;
	}
	d->codec->thread_count = 1;
	d->codec->max_pixels = cap;
	if ((r = avcodec_open2 (d->codec, dec, nullptr)) < 0) {
		error = "cannot decode: " + av_text (r);
		return nullptr;
	}
	d->frame = av_frame_alloc ();
	d->next = av_frame_alloc ();
	d->packet = av_packet_alloc ();
	if (!d->frame || !d->next || !d->packet) {
		error = "out of memory";
		return nullptr;
	}

	d->tb = st->time_base;
	AVRational rate = st->avg_frame_rate;
	if (rate.num <= 0 || rate.den <= 0) {
		rate = st->r_frame_rate;
	}
	if (rate.num <= 0 || rate.den <= 0 || st->codecpar->width <= 0 || st->codecpar->height <= 0) {
		error = "no frame rate or picture size";
		return nullptr;
	}
	d->rate = rate;
	d->start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;

	std::unique_ptr<FrameDecoder> fd_ (new FrameDecoder (std::move (d)));
	VideoInfo& i = fd_->_info;
	Impl& m = *fd_->_impl;
	i.width = st->codecpar->width;
	i.height = st->codecpar->height;
	i.fps = av_q2d (rate);
	AVRational sar = av_guess_sample_aspect_ratio (m.fmt, st, nullptr);
	double const s = (sar.num > 0 && sar.den > 0) ? av_q2d (sar) : 1.0;
	i.aspect = s * i.width / i.height;
	if (st->nb_frames > 0) {
		i.frames = st->nb_frames;
	} else if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
		i.frames = (int64_t) std::llround ((double) st->duration * av_q2d (m.tb) * i.fps);
	} else if (m.fmt->duration != AV_NOPTS_VALUE && m.fmt->duration > 0) {
		i.frames = (int64_t) std::llround ((double) m.fmt->duration / AV_TIME_BASE * i.fps);
	}
	if (i.frames <= 0) {
		error = "no length";
		return nullptr;
	}
	return fd_;
}

bool
FrameDecoder::decode_to (int64_t n, std::string& error)
{
	Impl& m = *_impl;
	bool const decode_on = _last_index >= 0 && n > _last_index && n - _last_index <= decode_on_distance && !m.eof;
	if (!decode_on) {
		int64_t const ts = m.start + av_rescale_q (n, av_inv_q (m.rate), m.tb);
		int r = av_seek_frame (m.fmt, m.stream, ts, AVSEEK_FLAG_BACKWARD);
		if (r < 0) {
			/* some files seek only by bytes or not at all: from the start */
			r = av_seek_frame (m.fmt, m.stream, m.start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
		}
		if (r < 0) {
			error = "cannot seek: " + av_text (r);
			return false;
		}
		avcodec_flush_buffers (m.codec);
		m.eof = false;
		_last_index = -1;
	}

	bool draining = false;
	for (int packets = 0; packets < max_packets_per_frame; ++packets) {
		/* take every frame the decoder holds before feeding it more */
		for (;;) {
			int const r = avcodec_receive_frame (m.codec, m.next);
			if (r == AVERROR (EAGAIN)) {
				break;
			}
			if (r == AVERROR_EOF) {
				m.eof = true;
				/* past the end: the last frame there is */
				if (_last_index >= 0) {
					return true;
				}
				error = "no frame decoded";
				return false;
			}
			if (r < 0) {
				error = "decoding failed: " + av_text (r);
				return false;
			}
			int64_t const idx = m.index_of (m.next, _last_index);
			std::swap (m.frame, m.next);
			av_frame_unref (m.next);
			_last_index = idx;
			if (idx >= n) {
				return true;
			}
		}
		if (draining) {
			continue;
		}
		int const r = av_read_frame (m.fmt, m.packet);
		if (r < 0) {
			/* the end of the file (or of what reads of it): flush the decoder */
			avcodec_send_packet (m.codec, nullptr);
			draining = true;
			continue;
		}
		if (m.packet->stream_index == m.stream) {
			int const s = avcodec_send_packet (m.codec, m.packet);
			if (s < 0 && s != AVERROR (EAGAIN) && s != AVERROR_INVALIDDATA) {
				av_packet_unref (m.packet);
				error = "decoding failed: " + av_text (s);
				return false;
			}
		}
		av_packet_unref (m.packet);
	}
	error = "frame not reached";
	return false;
}

bool
FrameDecoder::frame (int64_t n, int w, int h, PixelFormat pf, std::string& pixels, std::string& error)
{
	Impl& m = *_impl;
	if (w < 1 || h < 1) {
		error = "bad size";
		return false;
	}
	n = std::max<int64_t> (0, std::min (n, _info.frames - 1));
	if (n != _last_index || _last_index < 0) {
		if (!decode_to (n, error)) {
			_last_index = -1;
			return false;
		}
	}
	AVFrame* f = m.frame;
	if (f->width <= 0 || f->height <= 0) {
		error = "empty frame";
		return false;
	}
	AVPixelFormat const out = pf == PixelFormat::BGRA ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGB24;
	m.sws = sws_getCachedContext (m.sws, f->width, f->height, (AVPixelFormat) f->format, w, h, out, SWS_BICUBIC,
				      nullptr, nullptr, nullptr);
	if (!m.sws) {
		error = "cannot scale";
		return false;
	}
	int const bpp = bytes_per_pixel (pf);
	pixels.assign ((size_t) w * h * bpp, '\0');
	uint8_t* dst[4] = { (uint8_t*) &pixels[0], nullptr, nullptr, nullptr };
	int stride[4] = { w * bpp, 0, 0, 0 };
	sws_scale (m.sws, f->data, f->linesize, 0, f->height, dst, stride);
	if (pf == PixelFormat::BGRA) {
		for (size_t i = 3; i < pixels.size (); i += 4) {
			pixels[i] = (char) 255;
		}
	}
	return true;
}

} // namespace Mirvox
