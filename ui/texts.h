// The fixed texts of the windows and messages, as UTF-8. They cross into the
// widgets as Unicode; their GBK form (what a comparison with a Text or a
// saved file sees) comes from the one GBK boundary, rows/gbk.h.
#pragma once

#include <string_view>

namespace velmora::texts {

inline constexpr std::string_view kMainCaption = "Velmora";
inline constexpr std::string_view kAngleLabel = "输入角度：";
inline constexpr std::string_view kExampleLabel = "例如角度123°45′67.89″输入的格式为123.456789";
inline constexpr std::string_view kRadiansLabel = "转化为弧度：";
inline constexpr std::string_view kConvertButton = "角度转化弧度";
inline constexpr std::string_view kBatchButton = "批量转换";
// The angle offered in the input box at start.
inline constexpr std::string_view kDefaultAngle = "123.456789";

// Two lines, each indented by three spaces.
inline constexpr std::string_view kAboutText =
    "   本工具是为想学习测绘编程的读者写的一个示例。\n"
    "   欢迎访问本程序的说明页，单击这里即可打开。";

// The results window has an empty caption.
inline constexpr std::string_view kResultsCaption = "";
inline constexpr std::string_view kAngleColumn = "角度";
inline constexpr std::string_view kRadiansColumn = "弧度";
// One space between the two characters.
inline constexpr std::string_view kSaveButton = "保 存";

// Saved in the program's directory. On Linux file names are UTF-8, so this is
// also the name the file system stores.
inline constexpr std::string_view kResultsFileName = "Velmora结果.txt";

inline constexpr std::string_view kSavedMessage = "保存成功！";
inline constexpr std::string_view kSavedCaption = "成功";
inline constexpr std::string_view kSaveFailedMessage = "保存失败！";
inline constexpr std::string_view kSaveFailedCaption = "失败";
// A batch file that cannot be read or listed for lack of memory.
inline constexpr std::string_view kBatchOutOfMemoryMessage = "内存不足，未能转换！";
inline constexpr std::string_view kBatchFailedCaption = "失败";
// A batch file that cannot be read (missing, no permission, a folder, a
// device or pipe, 2 GiB or more); its name follows on a second line.
inline constexpr std::string_view kReadFailedMessage = "读取失败！";
inline constexpr std::string_view kReadFailedCaption = "失败";

// The window that shows a long batch's progress.
inline constexpr std::string_view kProgressCaption = "批量转换";
inline constexpr std::string_view kProgressReading = "正在读取文件……";
// %1 lines of %2 converted.
inline constexpr std::string_view kProgressConverting = "正在转换：已完成 %1 行，共 %2 行";
inline constexpr std::string_view kProgressCancelling = "正在取消……";
inline constexpr std::string_view kCancelButton = "取消";

// Below the file dialog's list: the files it cannot list, as GBK names.
inline constexpr std::string_view kOtherNamesLabel =
    "以下文件的名字不是 UTF-8 编码，上面的列表显示不了，这里按 GBK 显示（双击即可打开）：";

// The results list's context menu, and copying rows that do not fit in
// memory.
inline constexpr std::string_view kCopyAction = "复制";
inline constexpr std::string_view kSelectAllAction = "全选";
inline constexpr std::string_view kCopyOutOfMemoryMessage = "内存不足，未能复制！";

// When no program opens the help page; its path follows on a second line.
inline constexpr std::string_view kHelpPageFailedMessage = "无法打开说明页，请用浏览器打开此文件：";
inline constexpr std::string_view kHelpPageFailedCaption = "失败";

// The caption of a message box that is given none.
inline constexpr std::string_view kDefaultMessageCaption = "信息：";

}  // namespace velmora::texts
