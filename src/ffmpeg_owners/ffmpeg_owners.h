// Owners of FFmpeg objects that one function holds until it hands them on or
// returns: std::unique_ptr with the library's own free function, so that a
// return or an unwinding releases them. One owner type per kind of object,
// for the engine, the jobs and the command-line front ends alike.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/packet.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

// Memory from av_malloc and its relatives: texts, arrays.
struct AvFreeDeleter {
    void operator()(void *pointer) const { av_free(pointer); }
};
template <typename T>
using AvOwned = std::unique_ptr<T, AvFreeDeleter>;
using AvText = AvOwned<char>;

struct DictionaryDeleter {
    void operator()(AVDictionary *dictionary) const { av_dict_free(&dictionary); }
};
using DictionaryOwner = std::unique_ptr<AVDictionary, DictionaryDeleter>;

struct PacketDeleter {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using PacketOwner = std::unique_ptr<AVPacket, PacketDeleter>;

// An opened input: closed, which also frees the context.
struct InputContextDeleter {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
using InputContextOwner = std::unique_ptr<AVFormatContext, InputContextDeleter>;

struct IoContextDeleter {
    void operator()(AVIOContext *context) const { avio_closep(&context); }
};
using IoContextOwner = std::unique_ptr<AVIOContext, IoContextDeleter>;

struct FilterGraphDeleter {
    void operator()(AVFilterGraph *graph) const { avfilter_graph_free(&graph); }
};
using FilterGraphOwner = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;

// A list of open links of a parsed graph description, freed as a whole.
struct FilterInOutDeleter {
    void operator()(AVFilterInOut *links) const { avfilter_inout_free(&links); }
};
using FilterInOutOwner = std::unique_ptr<AVFilterInOut, FilterInOutDeleter>;

// Lends an owner's object to a C call that creates, replaces or frees it
// through a pointer to a pointer (avformat_open_input, av_dict_set,
// avio_open2, ...); the owner holds whatever the call left there once the
// full expression ends. A stand-in for C++23's std::out_ptr.
template <typename Owner>
class OutPointer {
public:
    explicit OutPointer(Owner &owner) : owner_(owner), pointer_(owner.release()) {}
    ~OutPointer() { owner_.reset(pointer_); }
    OutPointer(const OutPointer &) = delete;
    OutPointer &operator=(const OutPointer &) = delete;

    operator typename Owner::pointer *() { return &pointer_; }

private:
    Owner &owner_;
    typename Owner::pointer pointer_;
};

template <typename Owner>
OutPointer<Owner> out_pointer(Owner &owner)
{
    return OutPointer<Owner>(owner);
}
