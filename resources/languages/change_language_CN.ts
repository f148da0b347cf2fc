<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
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
        <source>Schedule</source>
        <translation>我的课表</translation>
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
    <name>DeviceSettingInClassWidget</name>
    <message>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Player：</source>
        <translation>扬声器: </translation>
    </message>
    <message>
        <source>Micro：</source>
        <translation>麦克风: </translation>
    </message>
    <message>
        <source>Camera：</source>
        <translation>摄像头: </translation>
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
    <name>SettingWidget</name>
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
</TS>
