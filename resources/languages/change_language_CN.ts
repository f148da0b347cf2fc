<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>AccessibleNames</name>
    <message>
        <source>Minimise</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximise</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Notices</source>
        <translation>通知</translation>
    </message>
    <message>
        <source>Previous week</source>
        <translation>上一周</translation>
    </message>
    <message>
        <source>Next week</source>
        <translation>下一周</translation>
    </message>
    <message>
        <source>Member centre</source>
        <translation>会员中心</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Start the countdown</source>
        <translation>开始倒计时</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Fit the page</source>
        <translation>适合页面</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>上一页</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>下一页</translation>
    </message>
    <message>
        <source>Pen</source>
        <translation>画笔</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <source>Eraser</source>
        <translation>橡皮擦</translation>
    </message>
    <message>
        <source>Pen colour</source>
        <translation>画笔颜色</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>音量</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>摄像头</translation>
    </message>
    <message>
        <source>Send a picture</source>
        <translation>发送图片</translation>
    </message>
    <message>
        <source>Send a screenshot</source>
        <translation>发送截图</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Send options</source>
        <translation>发送选项</translation>
    </message>
    <message>
        <source>Back to class mode</source>
        <translation>返回上课模式</translation>
    </message>
    <message>
        <source>Award a crown</source>
        <translation>奖励皇冠</translation>
    </message>
    <message>
        <source>Award a medal</source>
        <translation>奖励奖牌</translation>
    </message>
    <message>
        <source>Award a car</source>
        <translation>奖励小汽车</translation>
    </message>
    <message>
        <source>Award a ball</source>
        <translation>奖励皮球</translation>
    </message>
    <message>
        <source>Award a flower</source>
        <translation>奖励小红花</translation>
    </message>
    <message>
        <source>Award a doll</source>
        <translation>奖励玩偶</translation>
    </message>
    <message>
        <source>Banner picture %1</source>
        <translation>横幅图片 %1</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save All</source>
        <translation>全部保存</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>是(&amp;Y)</translation>
    </message>
    <message>
        <source>Yes to &amp;All</source>
        <translation>全部是(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>否(&amp;N)</translation>
    </message>
    <message>
        <source>N&amp;o to All</source>
        <translation>全部否(&amp;O)</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>忽略</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>放弃</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Restore Defaults</source>
        <translation>恢复默认</translation>
    </message>
</context>
<context>
    <name>QProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>&amp;Undo</source>
        <translation>撤销(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>重做(&amp;R)</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>剪切(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>复制(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>粘贴(&amp;P)</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>QWidgetTextControl</name>
    <message>
        <source>&amp;Undo</source>
        <translation>撤销(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>重做(&amp;R)</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>剪切(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>复制(&amp;C)</translation>
    </message>
    <message>
        <source>Copy &amp;Link Location</source>
        <translation>复制链接地址(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>粘贴(&amp;P)</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>Look in:</source>
        <translation>查找范围：</translation>
    </message>
    <message>
        <source>Files of type:</source>
        <translation>文件类型：</translation>
    </message>
    <message>
        <source>File &amp;name:</source>
        <translation>文件名(&amp;N)：</translation>
    </message>
    <message>
        <source>Directory:</source>
        <translation>目录：</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>打开(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Choose</source>
        <translation>选择(&amp;C)</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>后退</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>前进</translation>
    </message>
    <message>
        <source>Parent Directory</source>
        <translation>上一级目录</translation>
    </message>
    <message>
        <source>Create New Folder</source>
        <translation>新建文件夹</translation>
    </message>
    <message>
        <source>List View</source>
        <translation>列表视图</translation>
    </message>
    <message>
        <source>Detail View</source>
        <translation>详细视图</translation>
    </message>
    <message>
        <source>Sidebar</source>
        <translation>侧边栏</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>重命名(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>删除(&amp;D)</translation>
    </message>
    <message>
        <source>Show &amp;hidden files</source>
        <translation>显示隐藏文件(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;New Folder</source>
        <translation>新建文件夹(&amp;N)</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>新建文件夹</translation>
    </message>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>%1 File</source>
        <comment>%1 is a file name suffix, for example txt</comment>
        <translation>%1 文件</translation>
    </message>
</context>
<context>
    <name>QFileSystemModel</name>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Type</source>
        <comment>All other platforms</comment>
        <translation>类型</translation>
    </message>
    <message>
        <source>Date Modified</source>
        <translation>修改日期</translation>
    </message>
    <message>
        <source>Computer</source>
        <translation>计算机</translation>
    </message>
</context>
<context>
    <name>QMessageBox</name>
    <message>
        <source>Show Details...</source>
        <translation>显示详细信息...</translation>
    </message>
    <message>
        <source>Hide Details...</source>
        <translation>隐藏详细信息...</translation>
    </message>
</context>
<context>
    <name>loadingWidget</name>
    <message>
        <source>There is nothing</source>
        <translation>这里什么都没有哦</translation>
    </message>
    <message>
        <source>The network is busy</source>
        <translation>网络不给力呀</translation>
    </message>
    <message>
        <source>Press to retry</source>
        <translation>点击重试</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>加载中...</translation>
    </message>
</context>
<context>
    <name>baseloginwidget</name>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Phone number</source>
        <translation>手机号</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Remember me</source>
        <translation>记住密码</translation>
    </message>
    <message>
        <source>Auto login</source>
        <translation>自动登录</translation>
    </message>
    <message>
        <source>Desperately loading...</source>
        <translation>拼命加载中...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
</context>
<context>
    <name>CourseMainWidget</name>
    <message>
        <source>Member Centre</source>
        <translation>个人中心</translation>
    </message>
    <message>
        <source>Schedule</source>
        <translation>我的课表</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Notices</source>
        <translation>通知</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>ClassTimeProgress</name>
    <message>
        <source>This class will start at</source>
        <translation>本节课开始于</translation>
    </message>
</context>
<context>
    <name>ClassWidget</name>
    <message>
        <source>Classroom</source>
        <translation>教室</translation>
    </message>
</context>
<context>
    <name>NetworkDisconnect</name>
    <message>
        <source>Network disconnect!</source>
        <translation>网络已断开！</translation>
    </message>
</context>
<context>
    <name>WidgetVideoItem</name>
    <message>
        <source>Me</source>
        <translation>我</translation>
    </message>
</context>
<context>
    <name>ClassWidgetSetting</name>
    <message>
        <source>Voice</source>
        <translation>声音</translation>
    </message>
</context>
<context>
    <name>DeviceDetectingWidget</name>
    <message>
        <source>Device detection</source>
        <translation>设备检测</translation>
    </message>
    <message>
        <source>Pre-Class Device Testing</source>
        <translation>课前设备检测</translation>
    </message>
    <message>
        <source>Please have your camera, microphone and headset plugged into your computer or laptop</source>
        <translation>请将摄像头、麦克风和耳机连接到电脑</translation>
    </message>
    <message>
        <source> (it&apos;s better to use a USB headset)</source>
        <translation>（建议使用USB耳机）</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始检测</translation>
    </message>
    <message>
        <source>Headset / Speaker</source>
        <translation>耳机 / 扬声器</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>麦克风</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>摄像头</translation>
    </message>
    <message>
        <source>Test report</source>
        <translation>检测报告</translation>
    </message>
    <message>
        <source>Please select the headset/speaker you want to use!</source>
        <translation>请选择您要使用的耳机或扬声器！</translation>
    </message>
    <message>
        <source>Not Save</source>
        <translation>不保存</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Please click on &quot;Play&quot;</source>
        <translation>请点击“播放”</translation>
    </message>
    <message>
        <source>notes:
1.make sure your PC is not mute
2.turn the speaker&apos;s volume up to the maximum</source>
        <translation>提示：
1. 请确认电脑没有静音
2. 请把扬声器音量调到最大</translation>
    </message>
    <message>
        <source>notes:
1.make sure your microphone is not muted
2.turn the microphone&apos;s volume up to the maximum</source>
        <translation>提示：
1. 请确认麦克风没有静音
2. 请把麦克风音量调到最大</translation>
    </message>
    <message>
        <source>can you hear the music?</source>
        <translation>您能听到音乐吗？</translation>
    </message>
    <message>
        <source>If you cannot hear anything, please use a different device or port and try again</source>
        <translation>如果听不到声音，请更换设备或接口后重试</translation>
    </message>
    <message>
        <source>No speaker found</source>
        <translation>未找到扬声器</translation>
    </message>
    <message>
        <source>Not Heard</source>
        <translation>听不到</translation>
    </message>
    <message>
        <source>Hear Sound</source>
        <translation>听得到</translation>
    </message>
    <message>
        <source>Please read:</source>
        <translation>请朗读：</translation>
    </message>
    <message>
        <source> Microphone test. </source>
        <translation> 麦克风测试。</translation>
    </message>
    <message>
        <source>Testing...</source>
        <translation>检测中…</translation>
    </message>
    <message>
        <source>Can you see the level meter moving? </source>
        <translation>您能看到音量条在跳动吗？</translation>
    </message>
    <message>
        <source>If you cannot see the meter bars moving, please use a different microphone or port and try again.</source>
        <translation>如果音量条没有跳动，请更换麦克风或接口后重试。</translation>
    </message>
    <message>
        <source>No microphone found</source>
        <translation>未找到麦克风</translation>
    </message>
    <message>
        <source>I can&apos;t see</source>
        <translation>看不到</translation>
    </message>
    <message>
        <source>I can see</source>
        <translation>看得到</translation>
    </message>
    <message>
        <source>Video loading ...</source>
        <translation>视频加载中…</translation>
    </message>
    <message>
        <source>No camera found</source>
        <translation>未找到摄像头</translation>
    </message>
    <message>
        <source>Please use a different camera or port and try again if you can&apos;t see anything</source>
        <translation>如果看不到画面，请更换摄像头或接口后重试</translation>
    </message>
    <message>
        <source>notes:
1. if any anti-virus software prompts warnings, please give every privilege
2.make sure QQ or Skype hasn&apos;t already occupied the camera </source>
        <translation>提示：
1. 如有杀毒软件提示警告，请允许全部权限
2. 请确认摄像头没有被QQ或Skype等软件占用</translation>
    </message>
    <message>
        <source>Speaker</source>
        <translation>扬声器</translation>
    </message>
    <message>
        <source>Not tested: none found</source>
        <translation>未检测：未找到设备</translation>
    </message>
    <message>
        <source>Do you have a problem? Please contact our customer service for assistance.</source>
        <translation>遇到问题？请联系客服获取帮助。</translation>
    </message>
    <message>
        <source>You are now all set to begin having classes!</source>
        <translation>设备正常，可以开始上课啦！</translation>
    </message>
    <message>
        <source>Test again</source>
        <translation>重新检测</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>DeviceSettingInClassWidget</name>
    <message>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Player:</source>
        <translation>扬声器：</translation>
    </message>
    <message>
        <source>Micro:</source>
        <translation>麦克风：</translation>
    </message>
    <message>
        <source>Camera:</source>
        <translation>摄像头：</translation>
    </message>
</context>
<context>
    <name>WidgetMessage</name>
    <message>
        <source>image</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Enter to send</source>
        <translation>   按Enter键发送信息</translation>
    </message>
    <message>
        <source>Ctrl+Enter to send</source>
        <translation>   按Ctrl＋Enter键发送信息</translation>
    </message>
</context>
<context>
    <name>WidgetMessageItemRight</name>
    <message>
        <source>Me</source>
        <translation>我</translation>
    </message>
</context>
<context>
    <name>WidgetTranslate</name>
    <message>
        <source>translate</source>
        <translation>翻译</translation>
    </message>
</context>
<context>
    <name>TeacherAudioListWidget</name>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>no audio</source>
        <translation>暂无音频</translation>
    </message>
</context>
<context>
    <name>TeacherVideoListWidget</name>
    <message>
        <source>Video</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>no video</source>
        <translation>暂无视频</translation>
    </message>
</context>
<context>
    <name>ListItemTeacherVideo</name>
    <message>
        <source>students will be unable to hear your voice when playing the video, vice versa .
Pausing the video will make both sides be able to hear the other side again</source>
        <translation>播放视频时，学生将听不到你的声音，你也听不到学生的声音。
暂停视频后，双方即可再次听到对方的声音</translation>
    </message>
</context>
<context>
    <name>SettingWidget</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备设置</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>应用设置</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>文件管理</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Speaker:</source>
        <translation>扬声器:</translation>
    </message>
    <message>
        <source>Microphone:</source>
        <translation>麦克风:</translation>
    </message>
    <message>
        <source>Camera:</source>
        <translation>摄像头:</translation>
    </message>
    <message>
        <source>Detecting</source>
        <translation>开始检测</translation>
    </message>
    <message>
        <source>No device found</source>
        <translation>未检测到设备</translation>
    </message>
    <message>
        <source>Startup:</source>
        <translation>启动</translation>
    </message>
    <message>
        <source> Automatically run when restarting my computer</source>
        <translation>开机自动启动</translation>
    </message>
    <message>
        <source>Close Main Panel:</source>
        <translation>关闭主面板</translation>
    </message>
    <message>
        <source> Minimize to system tray</source>
        <translation>最小化到托盘，不退出程序</translation>
    </message>
    <message>
        <source> Minimize to the task bar</source>
        <translation>最小化到任务栏，不退出程序</translation>
    </message>
    <message>
        <source> Exit program</source>
        <translation>退出程序</translation>
    </message>
    <message>
        <source>Path: </source>
        <translation>路径</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清理目录</translation>
    </message>
    <message>
        <source>version:1.0.0</source>
        <translation>版本:1.0.0</translation>
    </message>
    <message>
        <source>version:</source>
        <translation>版本:</translation>
    </message>
    <message>
        <source>Check Upgrade</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Norvale online classroom, by Mirelo.</source>
        <translation>Norvale 在线课堂，Mirelo 出品。</translation>
    </message>
    <message>
        <source>Copyright (C) Mirelo. All rights reserved.</source>
        <translation>版权所有 (C) Mirelo，保留所有权利。</translation>
    </message>
</context>
<context>
    <name>NetLinkSetting</name>
    <message>
        <source>Network Settings</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <source>Line 1</source>
        <translation>线路一</translation>
    </message>
    <message>
        <source>Line 2</source>
        <translation>线路二</translation>
    </message>
    <message>
        <source>Line 3</source>
        <translation>线路三</translation>
    </message>
    <message>
        <source>Line 4</source>
        <translation>线路四</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>PrizemodelwidgetStu</name>
    <message>
        <source>camera not open</source>
        <translation>摄像头未开启</translation>
    </message>
</context>
<context>
    <name>PrizeModelWidget</name>
    <message>
        <source>Prizeroom</source>
        <translation>颁奖</translation>
    </message>
    <message>
        <source>Rank List</source>
        <translation>排行榜</translation>
    </message>
</context>
<context>
    <name>WidgetQuit</name>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>FullModelWidget</name>
    <message>
        <source>Prizeroom</source>
        <translation>颁奖</translation>
    </message>
</context>
<context>
    <name>WidgetClassRoom</name>
    <message>
        <source>Classroom</source>
        <translation>教室</translation>
    </message>
</context>
<context>
    <name>WidgetColorPallet</name>
    <message>
        <source>Select color</source>
        <translation>选择颜色</translation>
    </message>
</context>
<context>
    <name>WidgetWhiteBoard</name>
    <message>
        <source>Help desk</source>
        <translation>求助</translation>
    </message>
</context>
<context>
    <name>DialogFrame</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>WidgetNotice</name>
    <message>
        <source>Notices</source>
        <translation>消息通知</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>BaseCourseMainWidget</name>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>最小化(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>还 原(&amp;R)</translation>
    </message>
    <message>
        <source>Log &amp;out</source>
        <translation>注 销(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退 出(&amp;Q)</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>Please leave the classroom before you log out.</source>
        <translation>请先离开教室再注销。</translation>
    </message>
</context>
</TS>
